#ifdef OUTER
#ifdef INNER
#