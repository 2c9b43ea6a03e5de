#include "wall_clock.h"

#include "clock.h"

extern "C" int platform_clock_gettimeofday(struct timeval *out) { return clock_wall_get(out); }
