/* The device clock: the one call that sets the wall clock and the one that
 * reads it. Usable from C and C++.
 *
 * On the device these are settimeofday(2) and gettimeofday(2). Host builds
 * (DEVICE_SEAM) with a device root keep a virtual wall clock instead: the
 * file $DEVICE_ROOT/var/lib/clock holds its offset from the host's clock in
 * microseconds, and every setting is appended to $DEVICE_ROOT/var/log/clock
 * as "seconds microseconds". Inside the device sandbox, DEVICE_VIRTUAL_CLOCK=1
 * keeps the same virtual clock in /var/lib/clock and /var/log/clock of the
 * sandbox's own root. A host build with neither refuses to set the clock, so
 * the host's own clock is never changed. */
#ifndef PLATFORM_SEAM_CLOCK_H
#define PLATFORM_SEAM_CLOCK_H

#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* As gettimeofday(2) without a zone: 0, or -1 with errno set. */
int clock_wall_get(struct timeval *out);

/* As settimeofday(2) without a zone: 0, or -1 with errno set (EINVAL for a
 * null or malformed value, EPERM where the clock may not be set). */
int clock_wall_set(const struct timeval *value);

#ifdef __cplusplus
}
#endif

#endif
