// The clock code: the work tick, its routes to a new clock, the RTC, the
// broadcasts and the start-up setting, on a fake uptime and the virtual
// clock of a private device root. NTP answers need a server: see the
// end-to-end test.
#include "system_time_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cfg.h"
#include "config_keys.h"
#include "dst_handle.h"
#include "fake_uptime.h"
#include "file_handle.h"
#include "message_handle.h"
#include "ntp_handle.h"
#include "status_listener.h"
#include "singleton_fixture.h"
#include "temp_root.h"
#include "vzlog.h"
#include "wall_time.h"

namespace {

// Puts the clock singleton through its timer tick, its zone-change handler and its start-up
// setting, and checks the clock settings, RTC text, broadcasts, status values and log lines that
// result. A test calls Start to write the time settings and load them, gives the virtual clock a
// known time with SetClock, changes a setting and then runs Ticks. SetClock discards settings not
// yet read, so NewSettings has to be checked before it. The uptime moves by hand and the ticks
// take hardly any real time, so a tolerance of one second is enough.
class SystemTimeTest : public SingletonFixture {
 protected:
  void SetUp() override {
    SingletonFixture::SetUp();
    ForceDaylightSavingZone();
    g_fakeUptime = 500;
  }
  // Fetched anew on each call: the start-up test destroys the instance after every case, and a
  // kept pointer would dangle.
  CSystemTimeHandle *clock() { return CSystemTimeHandle::Instance(); }
  // Section 9 with automatic time and a zone, no servers; loaded as at start.
  void Start(int auto_time, const char *zone, int dst_mode = 0) {
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, auto_time);
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, zone);
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_MODE, dst_mode);
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_TYPE, 1);
    // The tests below show how these are read: month, week, weekday, hour. 3/5/7/2 takes effect on
    // Sunday 31 March 2024 at 02:00. 10/5/7/3 falls on 27 October, the fourth and last Sunday of
    // that month, so week 5 means the last one.
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_START, "3/5/7/2");
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_END, "10/5/7/3");
    // Minutes: "60" becomes an applied offset of 3600 seconds.
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_OFFSET, "60");
    CMessageHandle::Instance();  // g_bFirstNtpSync = 1
    CFileHandle::Instance();
    clock()->LoadTimeSettings();
    // Taken here so that the ticks of a test find no cycle due and start no query; ChangeZone does
    // the same after its handler call.
    ConsumeCycle();
  }
  // Takes a due NTP cycle without starting its query thread.
  void ConsumeCycle() { CNtpHandle::Instance()->CheckNtpTimeCycle(); }
  void ChangeZone(const char *zone) {
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, zone);
    // The handler gets no arguments and reads the section itself, so the new zone has to be stored
    // first. The clock does not move yet: that is left to a later work tick.
    clock()->OnTimeZoneChanged();
    ConsumeCycle();
  }
  // Every other call does the work, so Ticks(2) holds exactly one work tick wherever the divider
  // stands, and Ticks(20) holds ten.
  void Ticks(int n) {
    for (int i = 0; i < n; i++) clock()->HandleTimerBase();
  }
  // The clock settings made since the last call (the test's own excluded).
  std::vector<long> NewSettings() {
    std::vector<std::string> lines = root_.Lines("/var/log/clock");
    std::vector<long> out;
    // A log line holds the seconds and a second number; atol stops at the space between them.
    for (size_t i = seen_; i < lines.size(); i++) out.push_back(atol(lines[i].c_str()));
    seen_ = lines.size();
    return out;
  }
  void SetClock(long seconds) {
    ASSERT_TRUE(SetWallClock(seconds));
    // Drops the entry that this call itself has just logged, so that the next NewSettings shows
    // the daemon code's settings alone.
    NewSettings();
  }
  // A folder where the virtual clock writes its new offset: the clock reads
  // on but cannot be set.
  void BlockClock() { root_.MakeDir("/var/lib/clock.tmp/x"); }
  void UnblockClock() {
    // rmdir takes empty folders only, so the inner one goes first. It also fails if something was
    // written there in the meantime.
    ASSERT_EQ(rmdir(root_.Host("/var/lib/clock.tmp/x").c_str()), 0);
    ASSERT_EQ(rmdir(root_.Host("/var/lib/clock.tmp").c_str()), 0);
  }
  std::string Rtc() { return root_.Read("/var/lib/rtc"); }
  // The default of -1 keeps a key that was never written apart from a written 0.
  int Status(int key) { return cfg_get_int(CONFIG_SECTION_STATUS, key, -1); }

  StatusListener listener_;
  // Number of log lines already handed out by NewSettings.
  size_t seen_ = 0;
};

TEST_F(SystemTimeTest, ZoneChangesMoveTheClockOnEveryOtherTickWithOneBroadcast) {
  Start(1, "GMT+1:00");
  long base = WallSeconds(2024, 7, 1, 12);
  SetClock(base);
  // Before any NTP result the applied offset is 0: the whole new offset.
  ChangeZone("GMT+3:00");
  Ticks(1);  // the first tick message already works
  std::vector<long> set = NewSettings();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_NEAR(set[0], base + 3 * 3600, 1);
  EXPECT_EQ(listener_.States(), std::vector<int>{NETWORK_STATE_OBTAINING});
  EXPECT_EQ(CMessageHandle::GetFirstNtpSync(), 0);
  // The fields are second, minute, hour, day, weekday, month, year and century: 15:00:00 on Monday
  // (1), 1 July 2024.
  EXPECT_EQ(Rtc(), "0 0 15 1 1 7 24 20\n");
  EXPECT_TRUE(Logged("SyncRtcTimeByNtp 209 : 2024-7-1 15:0:0 1"));
  EXPECT_TRUE(Logged("HandleTimerBase 118: tv_sec(" + std::to_string(set[0]) + ")"));
  // Moving the clock for a zone change is no NTP answer, so the NTP status stays unwritten.
  EXPECT_EQ(Status(STATUS_KEY_NTP_STATUS), -1);

  // Three hours are applied by now, so the move is 1 - 3 = -2 hours: 15:00 becomes 13:00, which is
  // base + 3600. Adding the whole new offset again would give 16:00.
  ChangeZone("GMT+1:00");
  Ticks(1);  // divider: 2
  EXPECT_TRUE(NewSettings().empty());
  Ticks(1);
  set = NewSettings();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_NEAR(set[0], base + 3600, 1) << "moved by the difference";
  EXPECT_EQ(listener_.States(),
            (std::vector<int>{NETWORK_STATE_OBTAINING, NETWORK_STATE_OBTAINING}));
  Ticks(20);
  EXPECT_TRUE(NewSettings().empty()) << "the change is handed over once";
}

TEST_F(SystemTimeTest, BusyStatusThreeHoldsTheClockUntilItEnds) {
  Start(1, "GMT+1:00");
  long base = WallSeconds(2024, 7, 1, 12);
  SetClock(base);
  cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_BUSY_STATUS, 3);
  ChangeZone("GMT+2:00");
  Ticks(20);
  EXPECT_TRUE(NewSettings().empty());
  EXPECT_TRUE(listener_.States().empty());
  // No query has answered here: HasNtpResult also gives 1 for a zone change that still waits to be
  // applied.
  EXPECT_EQ(CNtpHandle::Instance()->HasNtpResult(), 1);
  cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_BUSY_STATUS, 1);
  Ticks(2);  // one of the two is a work tick
  std::vector<long> set = NewSettings();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_NEAR(set[0], base + 2 * 3600, 1);
  EXPECT_EQ(listener_.States(), std::vector<int>{NETWORK_STATE_OBTAINING});
}

TEST_F(SystemTimeTest, FailedClockSettingIsNotAnnouncedAndStaysPending) {
  Start(1, "GMT+1:00");
  long base = WallSeconds(2024, 7, 1, 12);
  SetClock(base);
  BlockClock();
  ChangeZone("GMT+2:00");
  Ticks(5);
  EXPECT_TRUE(NewSettings().empty());
  EXPECT_TRUE(Logged("HandleTimerBase 112: set system time failed!"));
  // The RTC, the broadcast and the first-sync flag come after a successful setting, so a failed
  // one must leave each of them as it was.
  EXPECT_EQ(Rtc(), "");
  EXPECT_TRUE(listener_.States().empty());
  EXPECT_EQ(CMessageHandle::GetFirstNtpSync(), 1);
  EXPECT_EQ(CNtpHandle::Instance()->HasNtpResult(), 1);

  UnblockClock();
  // Possible only once the folder is gone, since the test sets the same virtual clock.
  SetClock(base);
  Ticks(2);
  std::vector<long> set = NewSettings();
  ASSERT_EQ(set.size(), 1u);
  // Several work ticks failed before this one, yet the clock goes from 12:00 to 14:00: failed
  // attempts do not add up.
  EXPECT_NEAR(set[0], base + 2 * 3600, 1) << "the same difference once more";
  EXPECT_EQ(listener_.States(), std::vector<int>{NETWORK_STATE_OBTAINING});
  EXPECT_NE(Rtc(), "");
}

TEST_F(SystemTimeTest, FailedDaylightSavingChangeStaysPending) {
  Start(1, "GMT+1:00", 1);
  SetClock(WallSeconds(2024, 7, 1, 12));
  BlockClock();
  Ticks(4);
  EXPECT_TRUE(NewSettings().empty());
  EXPECT_EQ(CDstHandle::Instance()->IsDstChangePending(), 1);
  // The offset counts as applied once the clock has really moved. Recording it earlier would lose
  // the hour, because the retry would find nothing left to do.
  EXPECT_EQ(CDstHandle::Instance()->AppliedOffset(), 0);
  EXPECT_EQ(Status(STATUS_KEY_DST_ACTIVE), 0);
  EXPECT_TRUE(listener_.States().empty());
  UnblockClock();
  SetClock(WallSeconds(2024, 7, 1, 12));
  Ticks(2);
  std::vector<long> set = NewSettings();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_NEAR(set[0], WallSeconds(2024, 7, 1, 13), 1);
  EXPECT_EQ(Status(STATUS_KEY_DST_ACTIVE), 1);
}

TEST_F(SystemTimeTest, DaylightSavingStartsAndEndsExactlyOnce) {
  Start(1, "GMT+1:00", 1);
  SetClock(WallSeconds(2024, 3, 31, 1, 59, 58));
  // 60 ticks are 30 work ticks, three times the 10 within which a change is noticed, so a start
  // two seconds early would show.
  Ticks(60);
  EXPECT_TRUE(NewSettings().empty());
  SetClock(WallSeconds(2024, 3, 31, 2));
  Ticks(22);  // noticed within 10 work ticks, applied on the next
  std::vector<long> set = NewSettings();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_NEAR(set[0], WallSeconds(2024, 3, 31, 3), 1);
  EXPECT_EQ(Status(STATUS_KEY_DST_ACTIVE), 1);
  EXPECT_EQ(Rtc(), "0 0 3 31 0 3 24 20\n");
  EXPECT_EQ(listener_.States(), std::vector<int>{NETWORK_STATE_OBTAINING});
  // The clock now reads 03:00 with the offset in it and must still count as summer over 100 work
  // ticks.
  Ticks(200);
  EXPECT_TRUE(NewSettings().empty()) << "oscillates after the start";

  SetClock(WallSeconds(2024, 10, 27, 3, 59, 58));  // 02:59:58 standard time
  Ticks(60);
  EXPECT_TRUE(NewSettings().empty());
  // The end hour counts in standard time: 04:00 less the applied hour is 03:00, the configured
  // end, and the clock goes back to 03:00.
  SetClock(WallSeconds(2024, 10, 27, 4));
  Ticks(22);
  set = NewSettings();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_NEAR(set[0], WallSeconds(2024, 10, 27, 3), 1);
  EXPECT_EQ(Status(STATUS_KEY_DST_ACTIVE), 0);
  EXPECT_EQ(listener_.States(),
            (std::vector<int>{NETWORK_STATE_OBTAINING, NETWORK_STATE_OBTAINING}));
  // The clock reads 03:00 for the second time that night; daylight saving must not begin again.
  Ticks(200);
  EXPECT_TRUE(NewSettings().empty()) << "oscillates after the end";
}

TEST_F(SystemTimeTest, AutomaticTimeOffAndOnInSummerKeepsOneDaylightSavingOffset) {
  Start(1, "GMT+1:00", 1);
  SetClock(WallSeconds(2024, 7, 1, 12));
  Ticks(2);
  ASSERT_EQ(NewSettings().size(), 1u);  // 13:00, daylight saving in force
  // If switching off forgot the applied 3600 seconds, switching on would add them again and turn
  // 13:00 into 14:00.
  for (int auto_time : {0, 1}) {
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, auto_time);
    clock()->OnTimeZoneChanged();
    ConsumeCycle();
    Ticks(40);
  }
  EXPECT_TRUE(NewSettings().empty()) << "the clock already carries the offset";
  EXPECT_EQ(CDstHandle::Instance()->AppliedOffset(), 3600);
  EXPECT_EQ(Status(STATUS_KEY_DST_ACTIVE), 1);

  // Autumn comes while the switch is off: switching on takes the offset out.
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 0);
  clock()->OnTimeZoneChanged();
  // 13:00 still carries the summer hour, so switching on in November has to give 12:00.
  SetClock(WallSeconds(2024, 11, 1, 13));
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 1);
  clock()->OnTimeZoneChanged();
  ConsumeCycle();
  Ticks(40);
  std::vector<long> set = NewSettings();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_NEAR(set[0], WallSeconds(2024, 11, 1, 12), 1);
  EXPECT_EQ(Status(STATUS_KEY_DST_ACTIVE), 0);
}

TEST_F(SystemTimeTest, ClockThatCannotBeSetLogsOncePerMinute) {
  Start(1, "GMT+1:00");
  SetClock(WallSeconds(2024, 7, 1, 12));
  BlockClock();
  ChangeZone("GMT+2:00");
  const std::string failed = "HandleTimerBase 112: set system time failed!";
  // Counts over the whole log, so the expected numbers are totals since the start of the test.
  auto count = [&] {
    int n = 0;
    for (const std::string &line : root_.Lines("/var/log/messages")) {
      if (line.find(failed) != std::string::npos) n++;
    }
    return n;
  };
  Ticks(100);
  EXPECT_EQ(count(), 1);
  // 59 seconds after the first line is still too early; the one second added below makes it 60 and
  // lets the second line through.
  g_fakeUptime += 59;
  Ticks(100);
  EXPECT_EQ(count(), 1);
  g_fakeUptime += 1;
  Ticks(100);
  EXPECT_EQ(count(), 2);
}

TEST_F(SystemTimeTest, AutomaticTimeOffLeavesTheClockAlone) {
  Start(0, "GMT+1:00", 1);
  SetClock(WallSeconds(2024, 7, 1, 12));
  ChangeZone("GMT+5:00");
  // An edited daylight saving rule is announced through the same handler as a zone change.
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_END, "11/5/7/3");
  clock()->OnTimeZoneChanged();
  Ticks(100);
  EXPECT_TRUE(NewSettings().empty());
  EXPECT_TRUE(listener_.States().empty());
}

TEST_F(SystemTimeTest, StartUpSetsTheClockFromAValidRtcOnly) {
  const struct {
    const char *rtc;  // null: no RTC file
    long expected;    // -1: the clock is not set
  } cases[] = {
      {"56 34 12 1 1 7 24 20\n", WallSeconds(2024, 7, 1, 12, 34, 56)},
      {"0 0 0 29 4 2 24 20\n", WallSeconds(2024, 2, 29, 0)},
      {"0 0 0 29 3 2 23 20\n", -1},  // no 29 February in 2023
      {"0 0 0 31 0 4 24 20\n", -1},
      {"60 0 0 1 1 7 24 20\n", -1},
      {"0 0 0 0 1 7 24 20\n", -1},
      {"garbage\n", -1},
      {nullptr, -1},
  };
  for (const auto &c : cases) {
    Start(0, "GMT+1:00");
    // Removes the RTC of the case before, which the case without a file would otherwise read.
    unlink(root_.Host("/var/lib/rtc").c_str());
    if (c.rtc) root_.Write("/var/lib/rtc", c.rtc);
    clock()->SetTimeInfo();
    std::vector<long> set = NewSettings();
    if (c.expected < 0) {
      EXPECT_TRUE(set.empty()) << (c.rtc ? c.rtc : "no RTC");
    } else {
      // Compared exactly, because the value comes from the RTC text and not from a running clock.
      EXPECT_EQ(set, std::vector<long>{c.expected}) << c.rtc;
    }
    CSystemTimeHandle::DestroyInstance();
  }
  EXPECT_TRUE(Logged("SetTimeInfo 227 : 2024-7-1 12:34:56 1"));
  // Fields as in struct tm: years since 1900 and months from 0, so July 2024 is 124-6.
  EXPECT_TRUE(Logged("SetTimeInfo 248 : 124-6-1 12:34:56"));
  EXPECT_TRUE(Logged("SetTimeInfo 230 : read rtc failed!"));
}

TEST_F(SystemTimeTest, StartUpWithAutomaticTimeSavesTheSwitchAndLeavesTheClock) {
  Start(1, "GMT+1:00");
  root_.Write("/var/lib/rtc", "56 34 12 1 1 7 24 20\n");
  clock()->SetTimeInfo();
  // The RTC is valid, so it is the automatic time switch that keeps the clock from being set.
  EXPECT_TRUE(NewSettings().empty());
  EXPECT_NE(root_.Read("/config/etc/9.conf").find("9=1"), std::string::npos)
      << root_.Read("/config/etc/9.conf");
}

TEST_F(SystemTimeTest, ZoneNameIsReconciledWithTheFirstListedZoneItContains) {
  Start(0, "");
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE_NAME, "Europe/Berlin (custom)");
  clock()->OnTimeZoneChanged();
  char name[64] = {0}, zone[64] = {0};
  cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE_NAME, name, sizeof name, "");
  cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, zone, sizeof zone, "");
  EXPECT_STREQ(name, "Europe/Berlin");
  EXPECT_STREQ(zone, "GMT+1:00");
  std::string saved = root_.Read("/config/etc/9.conf");
  EXPECT_NE(saved.find("Europe/Berlin"), std::string::npos) << saved;

  // A name that contains no listed zone leaves both the name and the zone as configured.
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE_NAME, "Nowhere/Else");
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, "GMT+4:00");
  clock()->OnTimeZoneChanged();
  cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE_NAME, name, sizeof name, "");
  cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, zone, sizeof zone, "");
  EXPECT_STREQ(name, "Nowhere/Else");
  EXPECT_STREQ(zone, "GMT+4:00");
}

}  // namespace
