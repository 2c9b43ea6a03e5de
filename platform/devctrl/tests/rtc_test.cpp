#include "devctrl.h"

#include <gtest/gtest.h>

#include <cstring>

#include "temp_root.h"

namespace {

bool Same(const RtcTime &a, const RtcTime &b) { return memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(DevctrlRtc, UpdateThenGetRoundTrips) {
  TempRoot root;
  RtcTime set = {59, 30, 23, 29, 4, 2, 24, 20};  // Thu 2024-02-29 23:30:59
  EXPECT_EQ(devctrl_rtc_time_update(&set), 0);
  EXPECT_EQ(root.Read("/var/lib/rtc"), "59 30 23 29 4 2 24 20\n");
  RtcTime got;
  memset(&got, 0xff, sizeof got);
  EXPECT_EQ(devctrl_rtc_time_get(&got), 0);
  EXPECT_TRUE(Same(got, set));

  RtcTime later = {0, 0, 0, 1, 3, 1, 0, 21};  // 2100-01-01
  EXPECT_EQ(devctrl_rtc_time_update(&later), 0);
  EXPECT_EQ(devctrl_rtc_time_get(&got), 0);
  EXPECT_TRUE(Same(got, later));
}

TEST(DevctrlRtc, MissingOrBadRtcReadsAsFailure) {
  TempRoot root;
  RtcTime got;
  memset(&got, 0xff, sizeof got);
  EXPECT_EQ(devctrl_rtc_time_get(&got), -1);
  EXPECT_TRUE(Same(got, RtcTime{}));

  const char *bad[] = {
      "",
      "1 2 3\n",
      "60 0 0 1 0 1 24 20\n",   // second
      "0 0 24 1 0 1 24 20\n",   // hour
      "0 0 0 0 0 1 24 20\n",    // day 0
      "0 0 0 1 7 1 24 20\n",    // weekday
      "0 0 0 1 0 13 24 20\n",   // month
      "0 0 0 1 0 1 100 20\n",   // year of century
      "0 0 0 1 0 1 24 20 x\n",  // trailing text
      "a b c d e f g h\n",
      "-1 0 0 1 0 1 24 20\n",
      "0 0 0 1 0 1 24 99999999999999999999\n",
  };
  for (const char *text : bad) {
    root.Write("/var/lib/rtc", text);
    memset(&got, 0xff, sizeof got);
    EXPECT_EQ(devctrl_rtc_time_get(&got), -1) << text;
    EXPECT_TRUE(Same(got, RtcTime{})) << text;
  }
  EXPECT_EQ(devctrl_rtc_time_get(nullptr), -1);
}

TEST(DevctrlRtc, OutOfRangeRecordIsNotWritten) {
  TempRoot root;
  RtcTime good = {1, 2, 3, 4, 5, 6, 7, 20};
  ASSERT_EQ(devctrl_rtc_time_update(&good), 0);
  RtcTime bad[] = {{60, 0, 0, 1, 0, 1, 24, 20}, {0, 0, 0, 32, 0, 1, 24, 20},
                   {0, 0, 0, 1, 0, 0, 24, 20}};
  for (const RtcTime &t : bad) EXPECT_EQ(devctrl_rtc_time_update(&t), -1);
  EXPECT_EQ(devctrl_rtc_time_update(nullptr), -1);
  EXPECT_EQ(root.Read("/var/lib/rtc"), "1 2 3 4 5 6 7 20\n");
}
