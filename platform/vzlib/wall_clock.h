/* The one place where the utility library reads the wall clock: through the
 * device clock (clock.h), so that host builds read the virtual clock. */
#ifndef PLATFORM_VZLIB_WALL_CLOCK_H
#define PLATFORM_VZLIB_WALL_CLOCK_H

#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* As gettimeofday(2) without a zone: 0, or -1 with errno set. */
int platform_clock_gettimeofday(struct timeval *out);

#ifdef __cplusplus
}
#endif

#endif
