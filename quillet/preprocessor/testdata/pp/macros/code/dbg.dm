#define DEBUG
#ifdef DEBUG
debug_in_included
#endif
#ifdef __MAIN__
main_in_included
#endif
__FILE__
ASSERT(y)
