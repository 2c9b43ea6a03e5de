#include "vzlib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <ctime>
#include <sys/time.h>

#include "wall_clock.h"

TEST(VzTime, DecodeGivesUtcCalendarFields) {
  struct Case {
    int seconds, msec;
    int year, month, day, hour, minute, second, weekday, yearday, out_msec;
  } cases[] = {
      {0, 0, 1970, 1, 1, 0, 0, 0, 4, 1, 0},
      {946684799, 999, 1999, 12, 31, 23, 59, 59, 5, 365, 999},
      {951782400, 0, 2000, 2, 29, 0, 0, 0, 2, 60, 0},  // leap day of a 400-year
      {951868800, 0, 2000, 3, 1, 0, 0, 0, 3, 61, 0},
      {1704067199, 0, 2023, 12, 31, 23, 59, 59, 0, 365, 0},
      {1704067199, 1500, 2024, 1, 1, 0, 0, 0, 1, 1, 500},  // milliseconds carry
      {1709208000, 250, 2024, 2, 29, 12, 0, 0, 4, 60, 250},
      {1735689599, 0, 2024, 12, 31, 23, 59, 59, 2, 366, 0},
      {2147483647, 0, 2038, 1, 19, 3, 14, 7, 2, 19, 0},
      {-1, 0, 1969, 12, 31, 23, 59, 59, 3, 365, 0},
      {0, -1, 1969, 12, 31, 23, 59, 59, 3, 365, 999},
  };
  for (const Case &c : cases) {
    int t[2] = {c.seconds, c.msec};
    int f[VZ_TIME_FIELD_COUNT];
    ASSERT_EQ(vz_time_decode(t, f), 0);
    SCOPED_TRACE(testing::Message() << c.seconds << "." << c.msec);
    EXPECT_EQ(f[3], c.year);  // callers read the fourth field
    EXPECT_EQ(f[VZ_TIME_MONTH], c.month);
    EXPECT_EQ(f[VZ_TIME_DAY], c.day);
    EXPECT_EQ(f[VZ_TIME_HOUR], c.hour);
    EXPECT_EQ(f[VZ_TIME_MINUTE], c.minute);
    EXPECT_EQ(f[VZ_TIME_SECOND], c.second);
    EXPECT_EQ(f[VZ_TIME_WEEKDAY], c.weekday);
    EXPECT_EQ(f[VZ_TIME_YEARDAY], c.yearday);
    EXPECT_EQ(f[VZ_TIME_MSEC], c.out_msec);
  }
  int t[2] = {0, 0};
  int f[VZ_TIME_FIELD_COUNT];
  EXPECT_EQ(vz_time_decode(nullptr, f), -1);
  EXPECT_EQ(vz_time_decode(t, nullptr), -1);
}

TEST(VzTime, DecodeAddsNoZoneOffset) {
  const char *old = getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  int t[2] = {1704067199, 0};  // 23:59:59 UTC on the last day of 2023
  int f[VZ_TIME_FIELD_COUNT];
  ASSERT_EQ(vz_time_decode(t, f), 0);
  EXPECT_EQ(f[VZ_TIME_YEAR], 2023);
  EXPECT_EQ(f[VZ_TIME_HOUR], 23);
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(VzTime, SubtimeintCountsWholeSeconds) {
  struct Case {
    tv earlier, later;
    int seconds;
  } cases[] = {
      {{10, 0}, {12, 0}, 2},
      {{10, 900000}, {11, 100000}, 0},
      {{10, 900000}, {12, 899999}, 1},
      {{10, 0}, {25, 0}, 15},
      {{10, 0}, {9, 0}, -1},
      {{10, 500000}, {10, 0}, 0},
      {{10, 0}, {8, 500000}, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(vz_get_subtimeint(&c.earlier, &c.later), c.seconds)
        << c.earlier.tv_sec << "." << c.earlier.tv_usec << " -> " << c.later.tv_sec;
  }
  tv a = {1, 0};
  EXPECT_EQ(vz_get_subtimeint(nullptr, &a), 0);
  EXPECT_EQ(vz_get_subtimeint(&a, nullptr), 0);
}

TEST(VzTime, GettimeofdayReadsTheWallClockHook) {
  timeval before, after;
  tv now;
  ASSERT_EQ(platform_clock_gettimeofday(&before), 0);
  ASSERT_EQ(vz_gettimeofday(&now), 0);
  ASSERT_EQ(platform_clock_gettimeofday(&after), 0);
  EXPECT_GE(now.tv_sec, static_cast<int32_t>(before.tv_sec));
  EXPECT_LE(now.tv_sec, static_cast<int32_t>(after.tv_sec));
  EXPECT_GE(now.tv_usec, 0);
  EXPECT_LT(now.tv_usec, 1000000);
  EXPECT_EQ(vz_gettimeofday(nullptr), -1);
}

TEST(VzTime, UptimeFollowsTheBootClock) {
  double proc_uptime = 0;
  FILE *f = fopen("/proc/uptime", "r");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fscanf(f, "%lf", &proc_uptime), 1);
  fclose(f);
  int up = vz_get_uptime_seconds();
  EXPECT_NEAR(up, proc_uptime, 2.0);
  EXPECT_GE(vz_get_uptime_seconds(), up);
}
