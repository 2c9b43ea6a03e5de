#include "wall_time.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "clock.h"

long WallSeconds(int year, int month, int day, int hour, int minute, int second) {
  struct tm cal;
  memset(&cal, 0, sizeof cal);
  cal.tm_year = year - 1900;
  cal.tm_mon = month - 1;
  cal.tm_mday = day;
  cal.tm_hour = hour;
  cal.tm_min = minute;
  cal.tm_sec = second;
  return static_cast<long>(timegm(&cal));
}

TimeSample WallSample(int year, int month, int day, int hour, int minute, int second) {
  TimeSample t = {static_cast<int32_t>(WallSeconds(year, month, day, hour, minute, second)), 0,
                  vz_get_uptime_seconds()};
  return t;
}

std::string WallText(long seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm cal;
  if (!gmtime_r(&t, &cal)) return "?";
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &cal);
  return text;
}

bool SetWallClock(long seconds) {
  struct timeval v = {static_cast<time_t>(seconds), 0};
  return clock_wall_set(&v) == 0;
}

long WallNow() {
  struct timeval v;
  if (clock_wall_get(&v) != 0) return -1;
  return static_cast<long>(v.tv_sec);
}

void ForceDaylightSavingZone() {
  // A POSIX rule needs no zone files (the armhf sysroot may have none).
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
}
