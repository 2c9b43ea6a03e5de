// The table, its enable rules, the start spacing and command-line matching.
#include <gtest/gtest.h>

#include <cstring>

#include "cfg.h"
#include "config_keys.h"
#include "proc_scan.h"
#include "startup.h"
#include "process_control.h"
#include "process_table.h"
#include "standins.h"
#include "temp_root.h"

namespace {

class ProcessTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMonitorState();
    root_.ScriptCommand("*", 0);
  }
  void TearDown() override { ResetMonitorState(); }

  TempRoot root_;
};

struct RowText {
  int index;
  const char *cmd;
  const char *name;
  uint32_t inc, min;
  uint8_t check;
};

TEST_F(ProcessTableTest, RowsAsTheDeviceNeedsThem) {
  const RowText rows[] = {
      {0, "/app/bin/mediacore&", "mediacore", 2048, 0, 0},
      {1, "/app/bin/linkwarden&", "linkwarden", 2048, 0, 0},
      {2, "/app/bin/lighttpd -D -f /app/config/web/lighttpd.conf -m /app/lib/&", "lighttpd", 2048, 0, 0},
      {3, "/app/bin/sip -a 0&", "sip -a 0", 2048, 15360, 1},
      {4, "/app/bin/webgate.fcgi&", "webgate.fcgi", 2048, 0, 0},
      {5, "/app/bin/prefsd&", "prefsd", 2048, 0, 0},
      {6, "/app/bin/relayagent&", "relayagent", 2048, 0, 0},
      {7, "/app/bin/panelapp&", "panelapp", 8192, 0, 0},
      {8, "/app/bin/beacond&", "beacond", 2048, 5120, 1},
      {9, "syslogd -S -O /tmp/Messages -s 200 -b5&", "syslogd", 2048, 0, 0},
      {10, "/app/bin/remote_syslog&", "remote_syslog", 2048, 0, 0},
      {11, "/app/bin/benchcheck&", "benchcheck", 2048, 0, 0},
      {12, "/app/bin/knx&", "knx", 2048, 0, 0},
      {13, "/usr/sbin/telnetd&", "telnetd", 2048, 0, 1},
  };
  static_assert(sizeof rows / sizeof rows[0] == MONITOR_PROCESS_ID_MAX, "14 rows");
  for (const RowText &r : rows) {
    const MonitorProcessInfo &row = processList[r.index];
    EXPECT_STREQ(row.szCmdLine, r.cmd);
    EXPECT_STREQ(row.szName, r.name);
    EXPECT_EQ(row.nMemInc, r.inc) << r.name;
    EXPECT_EQ(row.nMemMin, r.min) << r.name;
    EXPECT_EQ(row.bCheckMem, r.check) << r.name;
    EXPECT_EQ(row.bEnable, 1);
    EXPECT_EQ(row.nPid, 0);
    EXPECT_EQ(row.nOriMem, 0u);
  }
}

TEST_F(ProcessTableTest, EnableRules) {
  struct Case {
    int prefsd_cfg, factory, remote, telnet, beacond;
    int expect_prefsd, expect_remote, expect_telnet, expect_beacond;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 7, 1, 1, 1, 1, 1, 1, 1},
      {1, 0, 0, 3, 0, 1, 0, 3, 0},
  };
  for (const Case &c : cases) {
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_PREFSD_ENABLE, c.prefsd_cfg);
    cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_CHECK_FACTORY_STATUS, c.factory);
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_REMOTE_SYSLOG_ENABLE, c.remote);
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TELNET_ENABLE, c.telnet);
    g_bBeacondPresent = c.beacond;
    g_bRemoteSyslogKilled = 1;
    EXPECT_EQ(IsProcessEnabled(MONITOR_PROCESS_ID_PREFSD), c.expect_prefsd);
    EXPECT_EQ(IsProcessEnabled(MONITOR_PROCESS_ID_REMOTE_SYSLOG), c.expect_remote);
    EXPECT_EQ(g_bRemoteSyslogKilled.load(), c.expect_remote ? 0 : 1);
    EXPECT_EQ(IsProcessEnabled(MONITOR_PROCESS_ID_TELNETD), c.expect_telnet);
    EXPECT_EQ(IsProcessEnabled(MONITOR_PROCESS_ID_BEACOND), c.expect_beacond);
    EXPECT_EQ(IsProcessEnabled(MONITOR_PROCESS_ID_BENCHCHECK), 0);
    EXPECT_EQ(IsProcessEnabled(MONITOR_PROCESS_ID_MEDIACORE), 1);
    EXPECT_EQ(IsProcessEnabled(-1), 1);
    EXPECT_EQ(IsProcessEnabled(99), 1);
  }
}

TEST_F(ProcessTableTest, StartsAtMostOnceInTenTicks) {
  const std::string knx = "/app/bin/knx&";
  struct Step {
    uint32_t tick;
    int starts_after;
  } steps[] = {{0, 1}, {0, 2}, {5, 2}, {9, 2}, {10, 3}, {19, 3}, {20, 4}};
  for (const Step &s : steps) {
    g_nTickCount = s.tick;
    EXPECT_EQ(StartProcess(MONITOR_PROCESS_ID_KNX), 0);
    EXPECT_EQ(JournalCount(root_, knx), s.starts_after) << "tick " << s.tick;
  }
  EXPECT_EQ(processList[MONITOR_PROCESS_ID_KNX].nStartCount, 20u);

  // Never started before: refused during ticks 1 to 9.
  g_nTickCount = 5;
  StartProcess(MONITOR_PROCESS_ID_MEDIACORE);
  EXPECT_EQ(JournalCount(root_, "/app/bin/mediacore&"), 0);
}

TEST_F(ProcessTableTest, StartClearsBaselineAndSyslogdIsKilledFirst) {
  processList[MONITOR_PROCESS_ID_SYSLOGD].nOriMem = 900;
  StartProcess(MONITOR_PROCESS_ID_SYSLOGD);
  EXPECT_EQ(processList[MONITOR_PROCESS_ID_SYSLOGD].nOriMem, 0u);
  std::vector<std::string> journal = Journal(root_);
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0], "killall syslogd");
  EXPECT_EQ(journal[1], "syslogd -S -O /tmp/Messages -s 200 -b5&");
  EXPECT_NE(root_.Read("/var/log/messages").find("RUN syslogd -S -O /tmp/Messages -s 200 -b5& success, processList[9].nPid = 0"),
            std::string::npos);
}

TEST_F(ProcessTableTest, DisabledRowAndFailedStart) {
  processList[MONITOR_PROCESS_ID_KNX].bEnable = 0;
  EXPECT_EQ(StartProcess(MONITOR_PROCESS_ID_KNX), 0);
  EXPECT_TRUE(Journal(root_).empty());

  root_.Write("/seam/command_results", "-1\t/app/bin/panelapp&\n");
  g_nTickCount = 30;
  StartProcess(MONITOR_PROCESS_ID_PANELAPP);
  // A line that could not run still counts as a start.
  EXPECT_EQ(processList[MONITOR_PROCESS_ID_PANELAPP].nStartCount, 30u);
  EXPECT_EQ(JournalCount(root_, "/app/bin/panelapp&"), 1);
  EXPECT_NE(root_.Read("/var/log/messages").find("RUN /app/bin/panelapp& failed."), std::string::npos);
}

TEST_F(ProcessTableTest, UpdateProcessStartsOnlyWantedRowsWithoutPid) {
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TELNET_ENABLE, 0);
  UpdateProcess(MONITOR_PROCESS_ID_TELNETD);
  EXPECT_EQ(processList[MONITOR_PROCESS_ID_TELNETD].bEnable, 0);
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TELNET_ENABLE, 1);
  processList[MONITOR_PROCESS_ID_TELNETD].nPid = 4321;
  UpdateProcess(MONITOR_PROCESS_ID_TELNETD);
  EXPECT_EQ(JournalCount(root_, "/usr/sbin/telnetd&"), 0);
  processList[MONITOR_PROCESS_ID_TELNETD].nPid = 0;
  UpdateProcess(MONITOR_PROCESS_ID_TELNETD);
  EXPECT_EQ(JournalCount(root_, "/usr/sbin/telnetd&"), 1);
  // Only the low byte of the rule counts.
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TELNET_ENABLE, 256);
  UpdateProcess(MONITOR_PROCESS_ID_TELNETD);
  EXPECT_EQ(processList[MONITOR_PROCESS_ID_TELNETD].bEnable, 0);
}

TEST_F(ProcessTableTest, CommandLineMatching) {
  struct Case {
    const char *cmdline;
    int row;
  } cases[] = {
      {"/app/bin/sip -a 0", MONITOR_PROCESS_ID_SIP},
      {"/app/bin/sip -a 1", -1},
      {"/app/bin/sip -a  0", -1},
      {"/app/bin/sip -a 0 ", -1},
      {"/app/bin/lighttpd -D -f /app/config/web/lighttpd.conf -m /app/lib/", MONITOR_PROCESS_ID_LIGHTTPD},
      {"/app/bin/knx", MONITOR_PROCESS_ID_KNX},
      {"knx", -1},
      {"/usr/sbin/telnetd", MONITOR_PROCESS_ID_TELNETD},
      {"syslogd -S -O /tmp/Messages -s 200 -b5", MONITOR_PROCESS_ID_SYSLOGD},
      {"syslogd -S -O /tmp/Messages -s 200 -b5 -L -R 127.0.0.1", MONITOR_PROCESS_ID_SYSLOGD},
      {"/sbin/syslogd -S -O /tmp/Messages -s 200 -b5", MONITOR_PROCESS_ID_SYSLOGD},
      {"syslogd -S -O /tmp/Messages", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(MatchProcessRow(c.cmdline), c.row) << c.cmdline;
  // A row that holds a pid is passed over; syslogd's is taken all the same.
  processList[MONITOR_PROCESS_ID_KNX].nPid = 77;
  EXPECT_EQ(MatchProcessRow("/app/bin/knx"), -1);
  processList[MONITOR_PROCESS_ID_SYSLOGD].nPid = 78;
  EXPECT_EQ(MatchProcessRow("syslogd -S -O /tmp/Messages -s 200 -b5"), MONITOR_PROCESS_ID_SYSLOGD);
}

TEST_F(ProcessTableTest, KillRefusesLowPids) {
  EXPECT_EQ(RetryKillProcess(0), -1);
  EXPECT_EQ(RetryKillProcess(1), -1);
  EXPECT_EQ(RetryKillProcess(-5), -1);
}

}  // namespace
