#include "y.dm"
#include "top.dm"
/inner
