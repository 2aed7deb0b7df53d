#warn  careful [x] now
#warn
#error stop here
#define X #
