// Messages to the monitor: configuration changes, benchcheck, alarms, level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "alarms.h"
#include "cfg.h"
#include "config_keys.h"
#include "ipc.h"
#include "ipc_handler.h"
#include "process_table.h"
#include "standins.h"
#include "taskkeeper_msg.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

class IpcHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMonitorState();
    root_.ScriptCommand("*", 0);
  }
  void TearDown() override { ResetMonitorState(); }

  void Handle(int id, int param1) {
    ipc_msg msg{20, id, 3, param1, 0};
    ipc_handle(&msg, nullptr);
  }
  std::string Log() const { return root_.Read("/var/log/messages"); }

  TempRoot root_;
};

TEST_F(IpcHandlerTest, WebSectionStartsWebgateWithSpacing) {
  const std::string webgate = "/app/bin/webgate.fcgi&";
  struct Step {
    uint32_t tick;
    int section;
    int starts;
  } steps[] = {{0, 1, 1}, {3, 5, 1}, {5, 1, 1}, {10, 1, 2}, {11, 4, 2}};
  for (const Step &s : steps) {
    g_nTickCount = s.tick;
    Handle(MSG_CONFIG_CHANGED, s.section);
    EXPECT_EQ(JournalCount(root_, webgate), s.starts) << "tick " << s.tick;
  }
  ipc_handle(nullptr, nullptr);
  // Section 5 and others touched nothing at all.
  EXPECT_EQ(Journal(root_).size(), 2u);
}

TEST_F(IpcHandlerTest, SipSectionStartsSip) {
  Handle(MSG_CONFIG_CHANGED, CONFIG_SECTION_SIP);
  EXPECT_EQ(JournalCount(root_, "/app/bin/sip -a 0&"), 1);
}

TEST_F(IpcHandlerTest, BenchcheckPidThroughTheSocket) {
  ASSERT_EQ(ipc_register(IPC_ID_TASKKEEPER), 0);
  ASSERT_EQ(ipc_run(ipc_handle, nullptr), 0);
  ipc_send(IPC_ID_TASKKEEPER, MSG_SET_BENCHCHECK_PID, 1234, 0, nullptr, 0);
  EXPECT_TRUE(WaitFor([] { return processList[MONITOR_PROCESS_ID_BENCHCHECK].nPid == 1234; }));
  EXPECT_NE(Log().find("[SetBenchcheckPid 533]:SetBenchcheckPid(1234)"), std::string::npos);
  ipc_unregister();
}

TEST_F(IpcHandlerTest, ResetAlarmsAndLogLevel) {
  g_bAlarmFlag[ALARM_FLAG_PROCESS_RESTART] = 1;
  g_bAlarmFlag[ALARM_FLAG_PROCESS_STATE] = 1;
  Handle(MSG_RESET_ALARMS, 0);
  for (const auto &flag : g_bAlarmFlag) EXPECT_EQ(flag.load(), 0);

  Handle(MSG_SET_LOG_LEVEL, 7);
  vz_log_debug("debug line after level 7");
  Handle(MSG_SET_LOG_LEVEL, 3);
  vz_log_debug("debug line after level 3");
  EXPECT_NE(Log().find("debug line after level 7"), std::string::npos);
  EXPECT_EQ(Log().find("debug line after level 3"), std::string::npos);
}

TEST_F(IpcHandlerTest, OtherIdsAndSysmonRequestsChangeNoRow) {
  for (int id : {MSG_SYSMON_IPC_CHECK, MSG_SYSMON_REQUEST, MSG_SYSMON_SET, MSG_SYSMON_MAC_LOG_INIT,
                 12345, 0}) {
    Handle(id, 9);
  }
  EXPECT_TRUE(Journal(root_).empty());
  for (const MonitorProcessInfo &row : processList) EXPECT_EQ(row.nPid, 0);
}

}  // namespace
