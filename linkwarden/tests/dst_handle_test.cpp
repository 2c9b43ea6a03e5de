// The daylight-saving rules: rule dates, the period test, offsets and the
// application of the offset to clock values, under a private store.
#include "dst_handle.h"

#include <gtest/gtest.h>

#include <string>

#include "cfg.h"
#include "config_keys.h"
#include "singleton_fixture.h"
#include "temp_root.h"
#include "vzlog.h"
#include "wall_time.h"

namespace {

class DstHandleTest : public SingletonFixture {
 protected:
  void SetUp() override {
    SingletonFixture::SetUp();
    ForceDaylightSavingZone();
  }

  CDstHandle *dst() { return CDstHandle::Instance(); }
  // A rule by hand (mode 1), loaded as at start.
  void ManualRule(int type, const char *start, const char *end, const char *offset,
                  int auto_time = 1) {
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, auto_time);
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_MODE, 1);
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_TYPE, type);
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_START, start);
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_END, end);
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_OFFSET, offset);
    dst()->LoadDstSettings();
  }
  int DstActive() { return cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_DST_ACTIVE, -1); }
};

struct RuleCase {
  const char *rule;
  int year;
  long expected;  // -1: refused
};

TEST_F(DstHandleTest, WeekdayRulesGiveTheNthOrLastWeekdayOfTheMonth) {
  const RuleCase cases[] = {
      {"3/5/7/2", 2024, WallSeconds(2024, 3, 31, 2)},
      {"10/5/7/3", 2024, WallSeconds(2024, 10, 27, 3)},
      {"3/5/7/2", 2025, WallSeconds(2025, 3, 30, 2)},
      {"10/5/7/3", 2025, WallSeconds(2025, 10, 26, 3)},
      {"11/1/7/2", 2024, WallSeconds(2024, 11, 3, 2)},
      {"3/2/7/2", 2024, WallSeconds(2024, 3, 10, 2)},
      {"1/1/1/0", 2024, WallSeconds(2024, 1, 1, 0)},  // the month starts on the weekday
      {"12/5/2/23", 2024, WallSeconds(2024, 12, 31, 23)},
      // A fifth weekday on 29 February exists only in leap years.
      {"2/5/4/0", 2024, WallSeconds(2024, 2, 29, 0)},
      {"2/5/3/0", 2023, WallSeconds(2023, 2, 22, 0)},
      {"2/5/2/0", 2000, WallSeconds(2000, 2, 29, 0)},
      {"2/5/1/0", 2021, WallSeconds(2021, 2, 22, 0)},  // 2021 starts February on a Monday
      {"2/4/1/0", 2021, WallSeconds(2021, 2, 22, 0)},
      {"2/5/1/0", 2032, WallSeconds(2032, 2, 23, 0)},
      {"13/1/7/2", 2024, -1},
      {"0/1/7/2", 2024, -1},
      {"3/0/7/2", 2024, -1},
      {"3/6/7/2", 2024, -1},
      {"3/1/0/2", 2024, -1},
      {"3/1/8/2", 2024, -1},
      {"3/1/7/24", 2024, -1},
      {"3/1/7/-1", 2024, -1},
      {"3/1/7", 2024, -1},  // a missing "/" empties the weekday
      {"", 2024, -1},
  };
  for (const RuleCase &c : cases) {
    TimeSample t = WallSample(c.year, 6, 15, 12);
    long got = dst()->CalculateSecondByWeek(c.rule, &t);
    EXPECT_EQ(got, c.expected) << c.rule << " in " << c.year << ": " << WallText(got);
  }
  TimeSample t = WallSample(2024, 1, 1, 0);
  EXPECT_EQ(dst()->CalculateSecondByWeek(nullptr, &t), -1);
  EXPECT_EQ(dst()->CalculateSecondByWeek("3/5/7/2", nullptr), -1);
}

TEST_F(DstHandleTest, FixedDateRulesAndTheirRefusals) {
  const RuleCase cases[] = {
      {"3/31/2", 2024, WallSeconds(2024, 3, 31, 2)},
      {"1/1/0", 2023, WallSeconds(2023, 1, 1, 0)},
      {"12/31/23", 2037, WallSeconds(2037, 12, 31, 23)},
      {"2/30/0", 2023, WallSeconds(2023, 3, 2, 0)},  // normalised by the calendar
      {"13/1/0", 2024, -1},
      {"3/0/1", 2024, -1},
      {"3/32/1", 2024, -1},
      {"3/1/24", 2024, -1},
      {"3/31", 2024, -1},  // only one "/"
      {"", 2024, -1},
  };
  for (const RuleCase &c : cases) {
    TimeSample t = WallSample(c.year, 8, 1, 0);
    long got = dst()->CalculateSecondByDay(c.rule, &t);
    EXPECT_EQ(got, c.expected) << c.rule << " in " << c.year << ": " << WallText(got);
  }
  EXPECT_TRUE(Logged("CalculateSecondByDay 598 "));
  EXPECT_EQ(dst()->CalculateSecondByDay(nullptr, nullptr), -1);
  EXPECT_TRUE(Logged("CalculateSecondByDay 567 "));
}

TEST_F(DstHandleTest, LeapYearsFollowTheGregorianRule) {
  EXPECT_EQ(CDstHandle::IsLeapYear(2000), 1);
  EXPECT_EQ(CDstHandle::IsLeapYear(2024), 1);
  EXPECT_EQ(CDstHandle::IsLeapYear(2100), 0);
  EXPECT_EQ(CDstHandle::IsLeapYear(2023), 0);
  EXPECT_EQ(CDstHandle::IsLeapYear(1900), 0);
  EXPECT_EQ(CDstHandle::IsValidMonthDay(2024, 2, 29), 1);
  EXPECT_EQ(CDstHandle::IsValidMonthDay(2100, 2, 29), 0);
  EXPECT_EQ(CDstHandle::IsValidMonthDay(2023, 4, 31), 0);
  EXPECT_EQ(CDstHandle::IsValidMonthDay(2023, 13, 1), 0);
  EXPECT_EQ(CDstHandle::IsValidMonthDay(2023, 1, 0), 0);
}

struct StatusCase {
  int type;
  const char *start;
  const char *end;
  long clock;
  int expected;
};

TEST_F(DstHandleTest, PeriodTestIncludingTheTurnOfTheYear) {
  const StatusCase cases[] = {
      {1, "3/5/7/2", "10/5/7/3", WallSeconds(2024, 3, 31, 1, 59, 59), 1},
      {1, "3/5/7/2", "10/5/7/3", WallSeconds(2024, 3, 31, 2), 0},
      {1, "3/5/7/2", "10/5/7/3", WallSeconds(2024, 10, 27, 2, 59, 59), 0},
      {1, "3/5/7/2", "10/5/7/3", WallSeconds(2024, 10, 27, 3), 1},
      {1, "3/5/7/2", "10/5/7/3", WallSeconds(2025, 3, 30, 2), 0},  // each year its own dates
      // Southern rule: inside from October to the end of the year and from
      // the start of the year to April.
      {0, "10/1/2", "4/1/3", WallSeconds(2024, 12, 31, 23), 0},
      {0, "10/1/2", "4/1/3", WallSeconds(2024, 1, 1, 0), 0},
      {0, "10/1/2", "4/1/3", WallSeconds(2024, 4, 1, 2, 59, 59), 0},
      {0, "10/1/2", "4/1/3", WallSeconds(2024, 4, 1, 3), 1},
      {0, "10/1/2", "4/1/3", WallSeconds(2024, 7, 1, 0), 1},
      {0, "10/1/2", "4/1/3", WallSeconds(2024, 10, 1, 2), 0},
      {0, "5/1/0", "5/1/0", WallSeconds(2024, 5, 1, 0), -1},  // start equal to end
      {0, "5/1/0", "13/1/0", WallSeconds(2024, 5, 1, 0), -1},
      {2, "5/1/0", "6/1/0", WallSeconds(2024, 5, 1, 0), -1},
  };
  for (const StatusCase &c : cases) {
    ManualRule(c.type, c.start, c.end, "60");
    TimeSample t = {static_cast<int32_t>(c.clock), 0, 0};
    EXPECT_EQ(dst()->GetTimeStatus(&t), c.expected)
        << c.start << " " << c.end << " at " << WallText(c.clock);
  }
  EXPECT_TRUE(Logged("GetTimeStatus 334: lDtsStartTime("));
  EXPECT_TRUE(Logged("GetTimeStatus 326: m_dstInfo.type(2) no support!"));
  EXPECT_EQ(dst()->GetTimeStatus(nullptr), -1);
}

TEST_F(DstHandleTest, OffsetTextsAreMinutesClampedToFiveHours) {
  const struct {
    const char *text;
    int seconds;
  } cases[] = {{"+60", 3600}, {"-30", -1800}, {"60", 3600},    {"400", 18000},
               {"-400", -18000}, {"+300", 18000}, {"", 0}, {"abc", 0}, {"45min", 2700}};
  for (const auto &c : cases) EXPECT_EQ(dst()->GetOffsetTime(c.text), c.seconds) << c.text;
  EXPECT_EQ(dst()->GetOffsetTime(nullptr), 0);
  EXPECT_TRUE(Logged("GetOffsetTime failed, input is NULL!"));
}

TEST_F(DstHandleTest, ApplyDstAddsAndRemovesTheOffsetOnceComparingStandardTime) {
  ManualRule(1, "3/5/7/2", "10/5/7/3", "+60");
  // A fresh NTP value in summer gets the offset.
  TimeSample t = WallSample(2024, 7, 1, 12);
  EXPECT_EQ(dst()->ApplyDst(&t, 1), 0);
  EXPECT_EQ(t.tv_sec, WallSeconds(2024, 7, 1, 13));
  EXPECT_EQ(DstActive(), 1);
  // The clock already carries it: nothing to change.
  EXPECT_EQ(dst()->ApplyDst(&t, 0), -1);
  // The end at 03:00 is standard time: the summer clock 03:59:59 is still inside.
  t = WallSample(2024, 10, 27, 3, 59, 59);
  EXPECT_EQ(dst()->ApplyDst(&t, 0), -1);
  t = WallSample(2024, 10, 27, 4);
  EXPECT_EQ(dst()->ApplyDst(&t, 0), 0);
  EXPECT_EQ(t.tv_sec, WallSeconds(2024, 10, 27, 3));
  EXPECT_EQ(DstActive(), 0);
  EXPECT_EQ(dst()->ApplyDst(&t, 0), -1);  // no oscillation back
  // A fresh winter value with reset: nothing applied, nothing to remove.
  t = WallSample(2024, 12, 1, 0);
  EXPECT_EQ(dst()->ApplyDst(&t, 1), -1);
  EXPECT_EQ(dst()->ApplyDstIfEnabled(nullptr, 0), 0);
}

TEST_F(DstHandleTest, UnusableRuleRemovesAnAppliedOffsetAndStopsTheTick) {
  ManualRule(1, "3/5/7/2", "10/5/7/3", "60");
  TimeSample t = WallSample(2024, 7, 1, 12);
  ASSERT_EQ(dst()->ApplyDst(&t, 1), 0);
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_END, "3/5/7/2");
  dst()->HandleSettingChanged(0);
  EXPECT_EQ(dst()->IsDstChangePending(), 1);
  EXPECT_EQ(dst()->ApplyDst(&t, 0), 0);
  EXPECT_EQ(t.tv_sec, WallSeconds(2024, 7, 1, 12));
  EXPECT_EQ(DstActive(), 0);
  ASSERT_TRUE(SetWallClock(WallSeconds(2024, 7, 1, 12)));
  for (int i = 0; i < 30; i++) dst()->DstTick();
  EXPECT_EQ(dst()->IsDstChangePending(), 0);  // m_bValid is 0
}

TEST_F(DstHandleTest, ModeZeroRemovesAnAppliedOffset) {
  ManualRule(1, "3/5/7/2", "10/5/7/3", "60");
  TimeSample t = WallSample(2024, 7, 1, 12);
  ASSERT_EQ(dst()->ApplyDst(&t, 1), 0);
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_MODE, 0);
  dst()->HandleSettingChanged(0);
  EXPECT_EQ(dst()->ApplyDst(&t, 0), 0);
  EXPECT_EQ(t.tv_sec, WallSeconds(2024, 7, 1, 12));
  EXPECT_EQ(dst()->ApplyDstIfEnabled(&t, 0), 0);  // mode 0: nothing is done
}

TEST_F(DstHandleTest, TickMarksTheStartAndTheEndWithinTenTicks) {
  ManualRule(1, "3/5/7/2", "10/5/7/3", "60");
  ASSERT_TRUE(SetWallClock(WallSeconds(2024, 3, 31, 1, 59, 50)));
  dst()->DstTick();  // the first tick evaluates at once
  EXPECT_EQ(dst()->IsDstChangePending(), 0);
  ASSERT_TRUE(SetWallClock(WallSeconds(2024, 3, 31, 2)));
  int ticks = 0;
  while (!dst()->IsDstChangePending() && ticks < 20) {
    dst()->DstTick();
    ticks++;
  }
  EXPECT_EQ(dst()->IsDstChangePending(), 1);
  EXPECT_EQ(ticks, 10);
  TimeSample t = {static_cast<int32_t>(WallNow()), 0, 0};
  ASSERT_EQ(dst()->ApplyDst(&t, 0), 0);
  ASSERT_TRUE(SetWallClock(t.tv_sec));
  for (int i = 0; i < 30; i++) dst()->DstTick();
  EXPECT_EQ(dst()->IsDstChangePending(), 0) << "oscillates after the start";

  ASSERT_TRUE(SetWallClock(WallSeconds(2024, 10, 27, 4)));  // 03:00 standard time
  for (int i = 0; i < 10; i++) dst()->DstTick();
  EXPECT_EQ(dst()->IsDstChangePending(), 1);
  t = {static_cast<int32_t>(WallNow()), 0, 0};
  ASSERT_EQ(dst()->ApplyDst(&t, 0), 0);
  ASSERT_TRUE(SetWallClock(t.tv_sec));
  for (int i = 0; i < 30; i++) dst()->DstTick();
  EXPECT_EQ(dst()->IsDstChangePending(), 0) << "oscillates after the end";
}

TEST_F(DstHandleTest, AutomaticTimeOffChangesNothingAndSwitchingOnMarksAChange) {
  ManualRule(1, "3/5/7/2", "10/5/7/3", "60", 0);
  ASSERT_TRUE(SetWallClock(WallSeconds(2024, 7, 1, 12)));
  for (int i = 0; i < 30; i++) dst()->DstTick();
  EXPECT_EQ(dst()->IsDstChangePending(), 0);
  TimeSample t = WallSample(2024, 7, 1, 12);
  EXPECT_EQ(dst()->ApplyDst(&t, 1), -1);
  EXPECT_EQ(dst()->ApplyDstIfEnabled(&t, 1), 0);

  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 1);
  dst()->HandleSettingChanged(0);
  EXPECT_TRUE(Logged("HandleSettingChanged 177"));
  EXPECT_EQ(dst()->IsDstChangePending(), 1);
  EXPECT_EQ(dst()->ApplyDst(&t, 0), 0);
  EXPECT_EQ(t.tv_sec, WallSeconds(2024, 7, 1, 13));
}

TEST_F(DstHandleTest, ZoneRuleComesFromTheStoreAndUnchangedSettingsMarkNothing) {
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 1);
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_MODE, 2);
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE_NAME, "Europe/Berlin");
  dst()->LoadDstSettings();
  TimeSample t = WallSample(2024, 7, 1, 12);
  EXPECT_EQ(dst()->GetTimeStatus(&t), 0);
  t = WallSample(2024, 1, 10, 12);
  EXPECT_EQ(dst()->GetTimeStatus(&t), 1);
  dst()->HandleSettingChanged(0);
  EXPECT_EQ(dst()->IsDstChangePending(), 0);
  EXPECT_EQ(dst()->IsZoneNameChanged(), 0);
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE_NAME, "Asia/Shanghai");
  EXPECT_EQ(dst()->IsZoneNameChanged(), 1);
  dst()->HandleSettingChanged(1);
  EXPECT_EQ(dst()->IsDstChangePending(), 1);
}

}  // namespace
