// Uptime, wall time and calendar decoding of the utility library.
#include "vzlib.h"

#include <cstdint>
#include <ctime>
#include <sys/time.h>

#include "wall_clock.h"

extern "C" {

int vz_get_uptime_seconds(void) {
  timespec ts;
  // The boot clock counts from the start of the device, suspend included.
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0 && clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
    return 0;
  }
  return static_cast<int>(ts.tv_sec);
}

int vz_gettimeofday(tv *t) {
  if (!t) return -1;
  timeval now;
  if (platform_clock_gettimeofday(&now) != 0) return -1;
  t->tv_sec = static_cast<int32_t>(now.tv_sec);
  t->tv_usec = static_cast<int32_t>(now.tv_usec);
  return 0;
}

int vz_get_subtimeint(const tv *earlier, const tv *later) {
  if (!earlier || !later) return 0;
  int64_t us = (static_cast<int64_t>(later->tv_sec) - earlier->tv_sec) * 1000000 +
               (static_cast<int64_t>(later->tv_usec) - earlier->tv_usec);
  return static_cast<int>(us / 1000000);
}

int vz_time_decode(const int t[2], int *fields) {
  if (!t || !fields) return -1;
  int64_t ms = static_cast<int64_t>(t[0]) * 1000 + t[1];
  int64_t secs = ms / 1000;
  int64_t rest = ms % 1000;
  if (rest < 0) {
    rest += 1000;
    secs -= 1;
  }
  time_t when = static_cast<time_t>(secs);
  if (static_cast<int64_t>(when) != secs) return -1;  // 32-bit time_t
  struct tm cal;
  if (!gmtime_r(&when, &cal)) return -1;
  fields[VZ_TIME_HOUR] = cal.tm_hour;
  fields[VZ_TIME_MINUTE] = cal.tm_min;
  fields[VZ_TIME_SECOND] = cal.tm_sec;
  fields[VZ_TIME_YEAR] = cal.tm_year + 1900;
  fields[VZ_TIME_MONTH] = cal.tm_mon + 1;
  fields[VZ_TIME_DAY] = cal.tm_mday;
  fields[VZ_TIME_WEEKDAY] = cal.tm_wday;
  fields[VZ_TIME_MSEC] = static_cast<int>(rest);
  fields[VZ_TIME_YEARDAY] = cal.tm_yday + 1;
  return 0;
}

}  // extern "C"
