// The NTP cycle: its countdown on a fake uptime, the setting changes and the
// hand-over to the clock code, under a private store and virtual clock.
#include "ntp_handle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cfg.h"
#include "config_keys.h"
#include "fake_uptime.h"
#include "file_handle.h"
#include "message_handle.h"
#include "singleton_fixture.h"
#include "temp_root.h"
#include "vzlog.h"
#include "wall_time.h"

namespace {

// Hours of simulated uptime pass in a second here: the logger's limit per
// call site would hold back the checks' lines that the tests count.
[[maybe_unused]] const int kLogLimitOff = setenv("DEVICE_LOG_UNLIMITED", "1", 1);

class NtpHandleTest : public SingletonFixture {
 protected:
  void SetUp() override {
    SingletonFixture::SetUp();
    ForceDaylightSavingZone();
    g_fakeUptime = 1000;
  }
  CNtpHandle *ntp() { return CNtpHandle::Instance(); }
  void Settings(int enable, const char *interval, const char *zone = "GMT+1:00",
                const char *server1 = "", const char *server2 = "") {
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, enable);
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_NTP_INTERVAL, interval);
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, zone);
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_NTP_SERVER1, server1);
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_NTP_SERVER2, server2);
  }
  // Work ticks of 200 ms on the fake uptime until a cycle starts; returns
  // the uptime of that start.
  int RunUntilCycle(int max_ticks = 200000) {
    for (int tick = 1; tick <= max_ticks; tick++) {
      if (tick % 5 == 0) g_fakeUptime++;
      if (ntp()->CheckNtpTimeCycle() == 1) return g_fakeUptime;
    }
    return -1;
  }
  // The counts logged by the checks that did not start a cycle, in order.
  std::vector<int> CheckCounts() {
    std::vector<int> counts;
    const std::string mark = "CheckNtpTimeCycle 105: m_iCntTimeOut(";
    for (const std::string &line : root_.Lines("/var/log/messages")) {
      size_t at = line.find(mark);
      if (at != std::string::npos) counts.push_back(atoi(line.c_str() + at + mark.size()));
    }
    return counts;
  }
  int CountLines(const std::string &text) {
    int n = 0;
    for (const std::string &line : root_.Lines("/var/log/messages")) {
      if (line.find(text) != std::string::npos) n++;
    }
    return n;
  }
};

TEST_F(NtpHandleTest, IntervalIsAtLeastOneHourAndChecksHalveTheRest) {
  const struct {
    const char *interval;
    int seconds;
  } cases[] = {{"", 3600},          {"abc", 3600},         {"60", 3600},
               {"3600", 3600},      {"7200", 7200},        {"604800", 604800},
               {"604801", 604800},  {"1000000000", 604800}, {"2147483647", 604800},
               {"99999999999", 604800}};
  for (const auto &c : cases) {
    Settings(1, c.interval);
    CNtpHandle::DestroyInstance();
    ntp()->LoadNtpInfo();
    int start = g_fakeUptime;
    size_t checks_before = CheckCounts().size();
    ASSERT_EQ(ntp()->CheckNtpTimeCycle(), 1) << "the first check starts a cycle at once";
    EXPECT_TRUE(Logged("CheckNtpTimeCycle 99: m_iCntTimeOut(" + std::to_string(5 * (c.seconds / 2)) + ")"));
    EXPECT_EQ(RunUntilCycle(5 * c.seconds + 10), start + c.seconds) << c.interval;
    std::vector<int> counts = CheckCounts();
    // The checks halve what remains: a few dozen per cycle, never negative
    // (0 in the last seconds, when they follow tick by tick).
    EXPECT_LT(counts.size() - checks_before, 40u) << c.interval;
    for (size_t i = checks_before; i < counts.size(); i++) EXPECT_GE(counts[i], 0) << c.interval;
  }
  // Default interval: checks after 1800 s, 2700 s, 3150 s ... of uptime,
  // each waiting half of what remains.
  std::vector<int> counts = CheckCounts();
  ASSERT_GE(counts.size(), 3u);
  EXPECT_EQ(counts[0], 4500);
  EXPECT_EQ(counts[1], 2250);
  EXPECT_EQ(counts[2], 1125);
}

TEST_F(NtpHandleTest, PiledUpTicksNeverStartACycleEarly) {
  Settings(1, "3600");
  ntp()->LoadNtpInfo();
  ASSERT_EQ(ntp()->CheckNtpTimeCycle(), 1);
  g_fakeUptime += 1;
  // A long burst of ticks within the same second.
  for (int i = 0; i < 50000; i++) ASSERT_EQ(ntp()->CheckNtpTimeCycle(), 0) << i;
}

TEST_F(NtpHandleTest, NtpTickIsIdleWhileAutomaticTimeIsOff) {
  Settings(0, "3600");
  ntp()->LoadNtpInfo();
  for (int i = 0; i < 10; i++) ntp()->NtpTick();
  EXPECT_FALSE(Logged("CheckNtpTimeCycle"));
  EXPECT_EQ(ntp()->HasNtpResult(), 0);
}

TEST_F(NtpHandleTest, EmptyServersEndTheQueryAtOnce) {
  Settings(1, "3600");
  ntp()->LoadNtpInfo();
  EXPECT_EQ(ntp()->SyncNtpTime(), -1);
  EXPECT_TRUE(Logged("SyncNtpTime 274: ntp server is empty"));
  EXPECT_EQ(ntp()->HasNtpResult(), 0);
  EXPECT_EQ(ntp()->IsNtpThreadQuit(), 0);  // this thread is the rightful one
  ntp()->StartNtpThread();                 // a newer thread takes over
  EXPECT_TRUE(WaitFor([&] { return CountLines("SyncNtpTime 274") == 2; }, 2000));
}

TEST_F(NtpHandleTest, SwitchingAutomaticTimeOnAndOff) {
  Settings(0, "3600");
  ntp()->LoadNtpInfo();
  CMessageHandle::SetFirstNtpSync(0);
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 1);
  ntp()->OnNtpSettingChanged(0);
  EXPECT_EQ(CMessageHandle::GetFirstNtpSync(), 1);
  EXPECT_EQ(ntp()->CheckNtpTimeCycle(), 1) << "a cycle is forced";

  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 0);
  ntp()->OnNtpSettingChanged(0);
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NTP_STATUS, -1), 1);
  EXPECT_EQ(ntp()->IsNtpThreadQuit(), 1);
}

TEST_F(NtpHandleTest, UnchangedSettingsDoNothingAndAddressChangesForceACycle) {
  Settings(1, "3600");
  ntp()->LoadNtpInfo();
  ASSERT_EQ(ntp()->CheckNtpTimeCycle(), 1);
  ntp()->OnNtpSettingChanged(0);
  EXPECT_EQ(ntp()->CheckNtpTimeCycle(), 0);
  EXPECT_EQ(ntp()->HasNtpResult(), 0);
  ntp()->OnNtpSettingChanged(1);
  EXPECT_EQ(ntp()->CheckNtpTimeCycle(), 1);
  // A new server forces a cycle as well.
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_NTP_SERVER2, "10.0.0.1");
  ntp()->OnNtpSettingChanged(0);
  EXPECT_EQ(ntp()->CheckNtpTimeCycle(), 1);
  EXPECT_EQ(ntp()->HasNtpResult(), 0);
}

TEST_F(NtpHandleTest, ZoneChangeMovesTheClockByTheOffsetDifference) {
  Settings(1, "3600", "GMT+1:00");
  ntp()->LoadNtpInfo();
  ASSERT_EQ(ntp()->CheckNtpTimeCycle(), 1);
  long base = WallSeconds(2024, 7, 1, 12);
  ASSERT_TRUE(SetWallClock(base));

  // Before any hand-over the applied offset is 0: the whole offset.
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, "GMT+3:00");
  ntp()->OnNtpSettingChanged(0);
  EXPECT_EQ(ntp()->HasNtpResult(), 1);
  EXPECT_EQ(ntp()->GetNtpResultState(), 1);
  EXPECT_EQ(ntp()->IsNtpThreadQuit(), 1) << "a running query quits";
  EXPECT_EQ(ntp()->CheckNtpTimeCycle(), 1) << "the offset changed: new cycle";
  TimeSample t = {0, 0, 0};
  ASSERT_EQ(ntp()->CheckNtpTime(&t), 0);
  EXPECT_NEAR(t.tv_sec, base + 3 * 3600, 2);
  EXPECT_EQ(t.nUptime, g_fakeUptime.load());
  ntp()->ResetNtpResult();
  EXPECT_EQ(ntp()->HasNtpResult(), 0);

  ASSERT_TRUE(SetWallClock(base));
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, "GMT-5:30");
  ntp()->OnNtpSettingChanged(0);
  ASSERT_EQ(ntp()->CheckNtpTime(&t), 0);
  EXPECT_NEAR(t.tv_sec, base - 3 * 3600 - 5 * 3600 - 1800, 2);
  ntp()->ResetNtpResult();
  ASSERT_EQ(ntp()->CheckNtpTimeCycle(), 1);

  // Only the zone text changed, same offset: the clock is handed back as it is.
  ASSERT_TRUE(SetWallClock(base));
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, "-5:30");
  ntp()->OnNtpSettingChanged(0);
  EXPECT_EQ(ntp()->CheckNtpTimeCycle(), 0) << "same offset: no new cycle";
  ASSERT_EQ(ntp()->CheckNtpTime(&t), 0);
  EXPECT_NEAR(t.tv_sec, base, 2);
}

TEST_F(NtpHandleTest, ForcedCycleWaitsUntilAZoneChangeIsHandedOver) {
  Settings(1, "3600", "GMT+1:00");
  ntp()->LoadNtpInfo();
  ASSERT_EQ(ntp()->CheckNtpTimeCycle(), 1);
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, "GMT+2:00");
  ntp()->OnNtpSettingChanged(0);  // zone change and a forced cycle
  for (int i = 0; i < 5; i++) ntp()->NtpTick();
  EXPECT_FALSE(Logged("create ntp_thread successful.")) << "its thread would quit at once";
  ntp()->ResetNtpResult();  // handed over
  ntp()->NtpTick();
  EXPECT_TRUE(WaitFor([&] { return Logged("SyncNtpTime 274: ntp server is empty"); }, 2000));
}

TEST_F(NtpHandleTest, CheckNtpTimeRefusesWithoutAResult) {
  Settings(1, "3600");
  ntp()->LoadNtpInfo();
  TimeSample t = {7, 7, 7};
  EXPECT_EQ(ntp()->CheckNtpTime(&t), -1);
  EXPECT_EQ(t.tv_sec, 7);
  EXPECT_EQ(ntp()->CheckNtpTime(nullptr), -1);
  EXPECT_TRUE(Logged("CNtpHandle::CheckNtpTime 0"));
}

}  // namespace
