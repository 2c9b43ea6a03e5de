#include "command_runner.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_root.h"

namespace {

std::string ReadAll(FILE *f) {
  std::string s;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

}  // namespace

TEST(CommandRunner, CommandLinesActOnTheDeviceRoot) {
  TempRoot root;
  root.MakeDir("/proc/misc_zu0");
  EXPECT_EQ(cmd_run("echo 2 > /proc/misc_zu0/watchdog_time", 0, 0), 0);
  EXPECT_EQ(root.Read("/proc/misc_zu0/watchdog_time"), "2\n");
  // The journal holds the line as it was given, not the mapped one.
  EXPECT_EQ(root.Lines("/var/log/commands"),
            std::vector<std::string>{"echo 2 > /proc/misc_zu0/watchdog_time"});
}

TEST(CommandRunner, MapLineRewritesEveryDevicePathToken) {
  TempRoot root;
  struct Case {
    const char *in;
    std::string out;
  } cases[] = {
      {"cp -rf /bin/ /tmp/", "cp -rf /bin/ " + root.path() + "/tmp/"},
      {"ps > /tmp/linkwarden_exit", "ps > " + root.path() + "/tmp/linkwarden_exit"},
      {"cat /proc/123/status", "cat /proc/123/status"},
      {"a=/config/x;b", "a=" + root.path() + "/config/x;b"},
      {"echo 'GET /x'", "echo 'GET " + root.path() + "/x'"},
      {"mkdir -p /var/ipc/", "mkdir -p " + root.path() + "/var/ipc/"},
      {"ls a/b", "ls a/b"},
  };
  for (const Case &c : cases) {
    char out[1024];
    ASSERT_EQ(cmd_map_line(c.in, out, sizeof out), 0) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(CommandRunner, ExitStatusSignalAndTimeout) {
  TempRoot root;
  EXPECT_EQ(cmd_run("exit 3", 0, 0), 3);
  EXPECT_EQ(cmd_run("kill -9 $$", 0, 0), -1);
  // A timed-out line is killed and tried again once.
  EXPECT_EQ(cmd_run("echo x >> /tmp/attempts; sleep 5", 100, 1), -1);
  EXPECT_EQ(root.Lines("/tmp/attempts").size(), 2u);
  EXPECT_EQ(root.Lines("/var/log/commands").size(), 3u);
}

TEST(CommandRunner, TrailingAmpersandReturnsAtOnce) {
  TempRoot root;
  EXPECT_EQ(cmd_run("sleep 3 >/dev/null 2>&1 &", 1000, 0), 0);
}

TEST(CommandRunner, ScriptedResultsStandInForTheCommand) {
  TempRoot root;
  root.ScriptCommand("/sbin/ifconfig br0 *", 0);
  root.ScriptCommand("ps*", 0, "  PID USER\\n    1 root\\n");
  root.ScriptCommand("false-ish", 7);
  EXPECT_EQ(cmd_run("/sbin/ifconfig br0 192.168.1.5", 1000, 0), 0);
  EXPECT_EQ(cmd_run("false-ish", 1000, 0), 7);
  FILE *f = cmd_popen("ps");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "  PID USER\n    1 root\n");
  EXPECT_EQ(cmd_pclose(f), 0);
  EXPECT_EQ(root.Lines("/var/log/commands").size(), 3u);
}

TEST(CommandRunner, HostChangingLinesAreRefusedOutsideASandbox) {
  TempRoot root;
  unsetenv("DEVICE_SANDBOX");
  const char *lines[] = {"/sbin/ifconfig br0 0.0.0.1", "route add default gw 10.0.0.1",
                         "killall syslogd", "echo x; reboot", "A=1 telnetd -l /bin/sh",
                         "cd /tmp && /sbin/syslogd -n"};
  for (const char *line : lines) EXPECT_EQ(cmd_run(line, 1000, 0), -1) << line;
  EXPECT_EQ(root.Lines("/var/log/commands.refused").size(), std::size(lines));
  EXPECT_EQ(cmd_run("echo route", 1000, 0), 0);
}

TEST(CommandRunner, PopenReadsOutputAndStatus) {
  TempRoot root;
  root.Write("/tmp/in", "hello\n");
  FILE *f = cmd_popen("cat /tmp/in; exit 4");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "hello\n");
  EXPECT_EQ(cmd_pclose(f), 4);
}
