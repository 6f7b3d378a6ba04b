/* Time types only: the libraries' timers are built out, and the firmware's
   clock is reached through its own services. */
#ifndef X900_TIME_H
#define X900_TIME_H
#include "_libc.h"
typedef long long time_t;
typedef long clock_t;
#endif
