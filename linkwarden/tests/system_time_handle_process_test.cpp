// The clock of the real daemon under its own device root: set from the RTC
// at start, and moved by a zone change announced with a section-9 message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cfg.h"
#include "config_keys.h"
#include "offline_daemon.h"
#include "ipc.h"
#include "linkwarden_msg.h"
#include "status_listener.h"
#include "temp_root.h"
#include "wall_time.h"

namespace {

class ClockProcessTest : public ::testing::Test {
 protected:
  void Start() { ASSERT_TRUE(daemon_.Start()); }
  std::string Log() const { return root_.Read("/var/log/messages"); }

  TempRoot root_;
  OfflineDaemon daemon_;
};

TEST_F(ClockProcessTest, ClockIsSetFromTheRtcAtStart) {
  root_.Write("/var/lib/rtc", "56 34 12 1 1 7 24 20\n");
  Start();
  EXPECT_TRUE(WaitFor([&] { return !root_.Read("/var/log/clock").empty(); }, 5000)) << Log();
  EXPECT_EQ(root_.Read("/var/log/clock"),
            std::to_string(WallSeconds(2024, 7, 1, 12, 34, 56)) + " 0\n");
}

TEST_F(ClockProcessTest, ZoneChangeMessageMovesTheClockWithOneBroadcast) {
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 1);
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, "GMT+1:00");
  root_.Write("/var/lib/rtc", "56 34 12 1 1 7 24 20\n");
  StatusListener listener;
  Start();
  // The first work tick starts a query, which ends at once without servers.
  ASSERT_TRUE(WaitFor([&] { return Log().find("ntp server is empty") != std::string::npos; }, 5000))
      << Log();
  EXPECT_EQ(root_.Read("/var/log/clock"), "") << "automatic time: the RTC is not used";

  long before = WallNow();
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, "GMT+2:00");
  ipc_send(IPC_ID_LINKWARDEN, MSG_CONFIG_CHANGED, CONFIG_SECTION_SYSTEM, 0, nullptr, 0);
  ASSERT_TRUE(WaitFor([&] { return !root_.Read("/var/log/clock").empty(); }, 5000)) << Log();
  long set = atol(root_.Read("/var/log/clock").c_str());
  // No NTP result yet: the whole new offset.
  EXPECT_NEAR(set, before + 2 * 3600, 3);
  // The clock is set first; the RTC and the broadcast follow on the same
  // pass. The wired-link monitor reports its missing link (0) on its own.
  EXPECT_TRUE(WaitFor([&] { return root_.Read("/var/lib/rtc") != "56 34 12 1 1 7 24 20\n"; }, 5000));
  std::vector<int> states;
  WaitFor([&] {
    states = listener.States();
    return std::count(states.begin(), states.end(), NETWORK_STATE_OBTAINING) > 0;
  }, 5000);
  EXPECT_EQ(std::count(states.begin(), states.end(), NETWORK_STATE_OBTAINING), 1);
}

}  // namespace
