// Row 9's command from the remote-syslog settings.
#include <gtest/gtest.h>

#include "cfg.h"
#include "config_keys.h"
#include "process_table.h"
#include "standins.h"
#include "syslog_cmd.h"
#include "temp_root.h"

namespace {

const std::string kLocal = "syslogd -S -O /tmp/Messages -s 200 -b5&";

class SyslogCmdTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMonitorState(); }
  void TearDown() override { ResetMonitorState(); }

  std::string Build(int enable, const std::string &server) {
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_REMOTE_SYSLOG_ENABLE, enable);
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_SYSLOG_SERVER, server.c_str());
    processList[MONITOR_PROCESS_ID_SYSLOGD].bEnable = 0;
    EXPECT_EQ(BuildSyslogCmd(), 0);
    EXPECT_EQ(processList[MONITOR_PROCESS_ID_SYSLOGD].bEnable, 1);
    return processList[MONITOR_PROCESS_ID_SYSLOGD].szCmdLine;
  }

  TempRoot root_;
};

TEST_F(SyslogCmdTest, LocalAndRemoteCommands) {
  struct Case {
    int enable;
    const char *server;
    std::string expect;
  } cases[] = {
      {0, "", kLocal},
      {0, "logs.example", kLocal},
      {1, "192.168.10.1", "syslogd -S -O /tmp/Messages -s 200 -b5 -L -R 192.168.10.1&"},
      {1, "192.168.10.1:514", "syslogd -S -O /tmp/Messages -s 200 -b5 -L -R 192.168.10.1:514&"},
      {1, "logs.example", "syslogd -S -O /tmp/Messages -s 200 -b5 -L -R logs.example&"},
      {1, "log-1.example:65535", "syslogd -S -O /tmp/Messages -s 200 -b5 -L -R log-1.example:65535&"},
      {1, "[fd00::1]", "syslogd -S -O /tmp/Messages -s 200 -b5 -L -R [fd00::1]&"},
      {1, "[fd00::1]:514", "syslogd -S -O /tmp/Messages -s 200 -b5 -L -R [fd00::1]:514&"},
      // 25 characters still fit with the "&" (71 characters).
      {1, "abcdefghijklmnopqrstuvwxy", "syslogd -S -O /tmp/Messages -s 200 -b5 -L -R abcdefghijklmnopqrstuvwxy&"},
  };
  for (const Case &c : cases) EXPECT_EQ(Build(c.enable, c.server), c.expect) << c.server;
  EXPECT_EQ(Build(1, "abcdefghijklmnopqrstuvwxy").size(), 71u);
  EXPECT_NE(root_.Read("/var/log/messages").find("szSyslogServer:logs.example"), std::string::npos);
}

TEST_F(SyslogCmdTest, RefusedServersLogLocallyOnly) {
  const char *refused[] = {
      "",
      "a.example;reboot",
      "$(reboot)",
      "`id`",
      "host name",
      "a.example -x",
      "a.example&",
      "1.2.3.4:0",
      "1.2.3.4:65536",
      "1.2.3.4:",
      "1.2.3.999",
      "-rf.example",
      "a..example",
      "fd00::1",
      "[fd00::1",
      "[not:v6]",
      "[fd00::1]x",
      "a.example:51a",
      "a.example:514:1",
  };
  for (const char *server : refused) {
    EXPECT_EQ(Build(1, server), kLocal) << server;
    EXPECT_EQ(IsValidSyslogServer(server), 0) << server;
  }
  // 26 characters: a good name, but no room for the whole command.
  EXPECT_EQ(IsValidSyslogServer("abcdefghijklmnopqrstuvwxyz"), 1);
  EXPECT_EQ(Build(1, "abcdefghijklmnopqrstuvwxyz"), kLocal);
  EXPECT_NE(root_.Read("/var/log/messages").find("refused, logging locally only"), std::string::npos);
}

TEST_F(SyslogCmdTest, ServerIsCopiedBounded) {
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_SYSLOG_SERVER, "0123456789abcdefghij");
  char buf[8];
  EXPECT_EQ(GetSyslogServer(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "0123456");
}

}  // namespace
