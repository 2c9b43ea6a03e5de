/*
 * Converts between clock seconds and calendar fields with gmtime_r and timegm, the UTC functions,
 * and takes samples that pair the clock with the uptime.
 */
#include "wall_calendar.h"

#include <sys/time.h>

#include "clock.h"

bool WallToCalendar(time_t seconds, struct tm *out) {
  return out && gmtime_r(&seconds, out) != nullptr;
}

time_t WallFromCalendar(struct tm *cal) {
  if (!cal) return -1;
  cal->tm_isdst = 0;
  return timegm(cal);
}

TimeSample WallClockSample() {
  TimeSample now = {0, 0, 0};
  struct timeval tv;
  if (clock_wall_get(&tv) == 0) {
    now.tv_sec = static_cast<int32_t>(tv.tv_sec);
    now.tv_usec = static_cast<int32_t>(tv.tv_usec);
  }
  now.nUptime = vz_get_uptime_seconds();
  return now;
}
