// Readers of /proc against real child processes.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "proc_files.h"
#include "proc_read.h"
#include "proc_scan.h"
#include "process_control.h"
#include "process_table.h"
#include "standins.h"
#include "temp_root.h"

namespace {

class ProcFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMonitorState(); }
  void TearDown() override {
    for (pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    ResetMonitorState();
  }

  // A child that idles with the given argv; waits until it has exec'd.
  pid_t Spawn(const std::vector<std::string> &argv) {
    pid_t pid = SpawnStandin(argv);
    children_.push_back(pid);
    EXPECT_TRUE(StandinLogged(root_, GetBaseName(argv[0].c_str()), "started"));
    return pid;
  }

  // A forked child running body and then pausing.
  pid_t Fork(void (*body)()) {
    pid_t pid = fork();
    if (pid == 0) {
      body();
      for (;;) pause();
    }
    children_.push_back(pid);
    return pid;
  }

  std::string CmdLine(pid_t pid) {
    char buf[128] = {};
    ReadCmdLine(buf, sizeof buf, static_cast<unsigned>(pid), "");
    return buf;
  }

  TempRoot root_;
  std::vector<pid_t> children_;
};

TEST_F(ProcFilesTest, CommandLineIsPrintable) {
  // The bytes a, NUL, b, NUL, NUL read as "a b".
  pid_t pid = Spawn({"a", "b", ""});
  EXPECT_EQ(CmdLine(pid), "a b");
  // A device root is taken off every word.
  pid = Spawn({root_.path() + "/app/bin/knx", "-f", root_.path() + "/app/x", "x" + root_.path() + "/y"});
  EXPECT_EQ(CmdLine(pid), "/app/bin/knx -f /app/x x" + root_.path() + "/y");
  // A process that is gone gives the fallback.
  char buf[16];
  ReadCmdLine(buf, sizeof buf, 999999999u, "none");
  EXPECT_STREQ(buf, "none");
  // Bounded by the buffer.
  pid = Spawn({"longname", std::string(200, 'q')});
  ReadCmdLine(buf, sizeof buf, static_cast<unsigned>(pid), "");
  EXPECT_STREQ(buf, "longname qqqqqq");
}

TEST_F(ProcFilesTest, ScanAdoptsExactCommandLines) {
  pid_t sip = Spawn({root_.path() + "/app/bin/sip", "-a", "0"});
  pid_t other = Spawn({root_.path() + "/app/bin/sip", "-a", "1"});
  pid_t syslogd = Spawn({"syslogd", "-S", "-O", root_.path() + "/tmp/Messages", "-s", "200", "-b5", "-L", "-R", "127.0.0.1"});
  pid_t knx1 = Spawn({root_.path() + "/app/bin/knx"});
  pid_t knx2 = Spawn({root_.path() + "/app/bin/knx"});
  processList[MONITOR_PROCESS_ID_MEDIACORE].nPid = 4242;  // forgotten by the scan
  ScanProcessPids();
  EXPECT_EQ(processList[MONITOR_PROCESS_ID_SIP].nPid, sip);
  EXPECT_NE(processList[MONITOR_PROCESS_ID_SIP].nPid, other);
  EXPECT_EQ(processList[MONITOR_PROCESS_ID_SYSLOGD].nPid, syslogd);
  // The first one /proc lists wins (pids here grow with time).
  EXPECT_EQ(processList[MONITOR_PROCESS_ID_KNX].nPid, knx1 < knx2 ? knx1 : knx2);
  EXPECT_EQ(processList[MONITOR_PROCESS_ID_MEDIACORE].nPid, 0);
}

TEST_F(ProcFilesTest, ScanLeavesTheWorkingDirectory) {
  // Programs started after a scan inherit the daemon's directory.
  char before[PATH_MAX] = {};
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ScanProcessPids();
  char after[PATH_MAX] = {};
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(after, before);
}

TEST_F(ProcFilesTest, ALongDeviceRootComesOffBeforeTheCut) {
  // lighttpd's command line is 68 characters on the device; with a root in
  // front of its three paths it is far longer than the 127 bytes read.
  std::string root = root_.path() + "/" + std::string(40, 'r');
  setenv("DEVICE_ROOT", root.c_str(), 1);
  pid_t pid = SpawnStandin({root + "/app/bin/lighttpd", "-D", "-f", root + "/app/config/web/lighttpd.conf",
                            "-m", root + "/app/lib/"});
  children_.push_back(pid);
  const std::string expected = "/app/bin/lighttpd -D -f /app/config/web/lighttpd.conf -m /app/lib/";
  EXPECT_TRUE(WaitFor([&] { return CmdLine(pid) == expected; })) << CmdLine(pid);
  ScanProcessPids();
  EXPECT_EQ(processList[MONITOR_PROCESS_ID_LIGHTTPD].nPid, pid);
  setenv("DEVICE_ROOT", root_.path().c_str(), 1);
}

void NameWithParenthesis() { prctl(PR_SET_NAME, "a) b (c", 0, 0, 0); }

uint32_t StatusVmSize(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmSize:", 0) == 0) return static_cast<uint32_t>(atol(line.c_str() + 7));
  }
  return 0;
}

TEST_F(ProcFilesTest, VirtualSizeAfterTheLastParenthesis) {
  pid_t pid = Fork(NameWithParenthesis);
  ASSERT_TRUE(WaitFor([&] {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string comm;
    std::getline(in, comm);
    return comm == "a) b (c";
  }));
  uint32_t size = GetProcessVmSize(static_cast<unsigned>(pid));
  EXPECT_GT(size, 0u);
  EXPECT_EQ(size, StatusVmSize(pid));
  EXPECT_EQ(GetProcessVmSize(999999999u), 0u);
}

void Nothing() {}

TEST_F(ProcFilesTest, StatesFromTheStateLine) {
  pid_t sleeper = Fork(Nothing);
  EXPECT_TRUE(WaitFor([&] { return GetProcessState(sleeper) == PROCESS_STATE_SLEEPING; }));
  kill(sleeper, SIGSTOP);
  EXPECT_TRUE(WaitFor([&] { return GetProcessState(sleeper) == PROCESS_STATE_STOPPED; }));
  kill(sleeper, SIGKILL);
  // Not reaped yet: a zombie.
  EXPECT_TRUE(WaitFor([&] { return GetProcessState(sleeper) == PROCESS_STATE_ZOMBIE; }));
  waitpid(sleeper, nullptr, 0);
  children_.clear();
  EXPECT_EQ(GetProcessState(sleeper), -1);
  EXPECT_EQ(GetProcessState(static_cast<int>(getpid())), PROCESS_STATE_RUNNING);
}

TEST_F(ProcFilesTest, ThreadsAndDescriptors) {
  pid_t pid = Spawn({root_.path() + "/app/bin/knx"});
  EXPECT_EQ(GetProcessThreadCount(static_cast<unsigned>(pid)), 1);
  int fds = CountOpenFds(static_cast<unsigned>(pid));
  EXPECT_GE(fds, 1);
  TellStandin(root_, "knx", "threads 4");
  TellStandin(root_, "knx", "fds 7");
  ASSERT_TRUE(StandinLogged(root_, "knx", "fds 7"));
  EXPECT_EQ(GetProcessThreadCount(static_cast<unsigned>(pid)), 5);
  EXPECT_EQ(CountOpenFds(static_cast<unsigned>(pid)), fds + 7);
  EXPECT_EQ(CountOpenFds(999999999u), 0);
  EXPECT_EQ(GetProcessThreadCount(999999999u), -1);
}

TEST_F(ProcFilesTest, ReadersStopAtEndOrCount) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(write(fds[1], "abcdef", 6), 6);
  close(fds[1]);
  char buf[16] = {};
  EXPECT_EQ(FullRead(fds[0], buf, 4), 4);
  EXPECT_EQ(ReadClose(fds[0], buf, sizeof buf), 2);
  EXPECT_STREQ(buf, "efcd");
  EXPECT_LT(OpenReadClose("/proc/999999999/stat", buf, sizeof buf), 0);
  EXPECT_LT(FullRead(-1, buf, 4), 0);
  EXPECT_STREQ(GetBaseName("/app/bin/knx"), "knx");
  EXPECT_STREQ(GetBaseName("knx"), "knx");
  EXPECT_STREQ(GetBaseName("/app/bin/"), "");
}

TEST_F(ProcFilesTest, KillSendsSigkill) {
  pid_t pid = Fork(Nothing);
  EXPECT_EQ(RetryKillProcess(pid), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  children_.clear();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

}  // namespace
