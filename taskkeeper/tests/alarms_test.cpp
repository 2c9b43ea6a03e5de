// The maintenance alarm record and its once-flags.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "alarms.h"
#include "frame_listener.h"
#include "ipc.h"
#include "standins.h"
#include "taskkeeper_msg.h"
#include "temp_root.h"

namespace {

int32_t Word(const std::string &data, size_t offset) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(data.data()) + offset;
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The text of a field and whether every byte after it is zero.
std::string Field(const std::string &data, size_t offset, size_t size, bool *zero_filled) {
  std::string field = data.substr(offset, size);
  size_t end = field.find('\0');
  *zero_filled = end != std::string::npos &&
                 field.find_first_not_of('\0', end) == std::string::npos;
  return field.substr(0, end);
}

class AlarmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMonitorState();
    ipc_register(IPC_ID_TASKKEEPER);
  }
  void TearDown() override { ResetMonitorState(); }

  TempRoot root_;
};

TEST_F(AlarmsTest, RecordLayoutAndBytes) {
  FrameListener relay(IPC_ID_RELAYAGENT);
  ASSERT_TRUE(relay.ok());
  std::string text(511, 'x');
  time_t before = time(nullptr);
  EXPECT_EQ(OnReportMaintenanceAlarm(MAINTENANCE_ALARM_OPEN_FD, 1, text.c_str()), 0);
  EXPECT_EQ(OnReportMaintenanceAlarm(MAINTENANCE_ALARM_THREADS, 1, "short"), 0);
  time_t after = time(nullptr);
  ASSERT_TRUE(relay.WaitFrames(2));
  std::vector<Frame> frames = relay.Frames();
  for (const Frame &f : frames) {
    EXPECT_EQ(f.id, MSG_TK2RELAY_MAINTENANCE_ALARM);
    EXPECT_EQ(f.from, IPC_ID_TASKKEEPER);
    EXPECT_EQ(f.param1, 0);
    EXPECT_EQ(f.param2, 0);
    ASSERT_EQ(f.data.size(), 660u);
    EXPECT_EQ(f.len, 680);
  }
  const std::string &d = frames[0].data;
  EXPECT_EQ(Word(d, 0), 403);
  EXPECT_EQ(Word(d, 4), 1);
  bool zeros = false;
  long stamp = atol(Field(d, 8, 64, &zeros).c_str());
  EXPECT_TRUE(zeros);
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  std::string trace = Field(d, 72, 12, &zeros);
  EXPECT_EQ(trace.size(), 10u);
  EXPECT_EQ(trace.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(Field(d, 84, 64, &zeros), "TASKKEEPER");
  EXPECT_TRUE(zeros);
  EXPECT_EQ(Field(d, 148, 512, &zeros), text);
  EXPECT_TRUE(zeros);
  EXPECT_EQ(Field(frames[1].data, 148, 512, &zeros), "short");
  EXPECT_TRUE(zeros);
  EXPECT_EQ(Word(frames[1].data, 0), 406);
  // Seeded with the time in seconds: the same second gives the same trace id.
  if (before == after) {
    EXPECT_EQ(Field(frames[1].data, 72, 12, &zeros), trace);
  }
  EXPECT_NE(root_.Read("/var/log/messages").find("[OnReportMaintenanceAlarm 524]:MaintenaceAlarm szInfo(short)"),
            std::string::npos);
}

TEST_F(AlarmsTest, OnceFlagsHoldUntilReset) {
  FrameListener relay(IPC_ID_RELAYAGENT);
  ASSERT_TRUE(relay.ok());
  RaiseAlarmOnce(ALARM_FLAG_PROCESS_RESTART, MAINTENANCE_ALARM_PROCESS_RESTART, "one");
  RaiseAlarmOnce(ALARM_FLAG_PROCESS_RESTART, MAINTENANCE_ALARM_PROCESS_RESTART, "two");
  RaiseAlarmOnce(ALARM_FLAG_THREADS, MAINTENANCE_ALARM_THREADS, "three");
  ASSERT_TRUE(relay.WaitFrames(2));
  EXPECT_EQ(g_bAlarmFlag[ALARM_FLAG_PROCESS_RESTART].load(), 1);
  ResetAlarmFlags();
  for (const auto &flag : g_bAlarmFlag) EXPECT_EQ(flag.load(), 0);
  RaiseAlarmOnce(ALARM_FLAG_PROCESS_RESTART, MAINTENANCE_ALARM_PROCESS_RESTART, "four");
  ASSERT_TRUE(relay.WaitFrames(3));
  std::vector<Frame> frames = relay.Frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_STREQ(frames[0].data.c_str() + 148, "one");
  EXPECT_STREQ(frames[1].data.c_str() + 148, "three");
  EXPECT_STREQ(frames[2].data.c_str() + 148, "four");
}

TEST_F(AlarmsTest, ProcessLostOnlyForFourRows) {
  FrameListener panel(IPC_ID_PANELAPP);
  ASSERT_TRUE(panel.ok());
  for (const char *name : {"knx", "panelapp", "sip", "sip -a 0", "linkwarden", "mediacore", "telnetd"}) {
    ReportProcessLost(name);
  }
  ReportSemBlocked(0xB012);
  ASSERT_TRUE(panel.WaitFrames(5));
  std::vector<Frame> frames = panel.Frames();
  ASSERT_EQ(frames.size(), 5u);
  const char *expect[] = {"panelapp", "sip -a 0", "linkwarden", "mediacore"};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(frames[i].id, MSG_TK2P_PROCESS_LOST);
    EXPECT_EQ(frames[i].data, std::string(expect[i]) + '\0');
  }
  EXPECT_EQ(frames[4].id, MSG_TK2P_SEM_BLOCKED);
  EXPECT_EQ(frames[4].param1, 0xB012);
  EXPECT_EQ(frames[4].len, 20);
  EXPECT_TRUE(frames[4].data.empty());
}

}  // namespace
