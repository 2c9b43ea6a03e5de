// The real daemon as a process under its own device root, with the wired
// link missing so that nothing changes the network.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cfg.h"
#include "config_keys.h"
#include "daemon_path.h"
#include "offline_daemon.h"
#include "proc_text.h"
#include "ipc.h"
#include "linkwarden_msg.h"
#include "temp_root.h"


namespace {

constexpr int kTestIpcId = 150;

std::string ReadFile(const std::string &path) {
  std::string text = ProcText(path);
  return text.substr(0, text.find('\0'));
}

std::set<std::string> ThreadNames(pid_t pid) {
  std::set<std::string> names;
  std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR *d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent *e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string comm = ReadFile(dir + "/" + e->d_name + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    names.insert(comm);
  }
  closedir(d);
  return names;
}

class LinkwardenProcessTest : public ::testing::Test {
 protected:
  void Start() {
    ASSERT_TRUE(daemon_.Start()) << DaemonPath();
    pid_ = daemon_.pid();
    ASSERT_TRUE(WaitFor([&] { return Log().find("Init linkwarden") != std::string::npos; })) << Log();
    struct stat st;
    ASSERT_TRUE(WaitFor([&] { return stat(root_.Host("/var/ipc/4").c_str(), &st) == 0; }));
  }

  int Wait() { return daemon_.Wait(); }

  std::string Log() const { return root_.Read("/var/log/messages"); }
  bool Logged(const std::string &text) const { return Log().find(text) != std::string::npos; }

  TempRoot root_;
  OfflineDaemon daemon_;  // after root_: it needs DEVICE_ROOT
  pid_t pid_ = -1;
};

TEST_F(LinkwardenProcessTest, BannerAndThreadNames) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::regex banner(R"(Init linkwarden, Version 1\.0\.0\.103, Build at [A-Z][a-z]{2} [ 0-9]\d \d{4} \d{2}:\d{2}:\d{2})");
  EXPECT_TRUE(std::regex_search(Log(), banner)) << Log();
  const std::set<std::string> expected = {"StartTimer", "msg_handle", "IPCread_thread", "net_status"};
  EXPECT_TRUE(WaitFor([&] {
    std::set<std::string> names = ThreadNames(pid_);
    for (const std::string &n : expected) {
      if (!names.count(n)) return false;
    }
    return true;
  })) << "threads seen: " << ::testing::PrintToString(ThreadNames(pid_));
  // The main thread ends up as the timer loop.
  std::string main_comm = ReadFile("/proc/" + std::to_string(pid_) + "/comm");
  EXPECT_EQ(main_comm, "StartTimer\n");
}

TEST_F(LinkwardenProcessTest, LogLevelMessageThenSigusr1EndsWithStatusZero) {
  root_.ScriptCommand("ps*", 0);
  ASSERT_NO_FATAL_FAILURE(Start());
  ipc_register(kTestIpcId);
  // At the default level 6 the receive line (debug) is not written.
  ipc_send(IPC_ID_LINKWARDEN, MSG_SET_LOG_LEVEL, 7, 0, nullptr, 0);
  ipc_send(IPC_ID_LINKWARDEN, 0x999, 0, 0, nullptr, 0);
  EXPECT_TRUE(WaitFor([&] { return Logged("recv ipc msg id = 0x999, from id = 0x96"); })) << Log();
  EXPECT_FALSE(Logged("recv ipc msg id = 0x8,"));

  kill(pid_, SIGUSR1);
  int status = Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Logged("Catch a signal SIGUSR1, thread id ")) << Log();
  // The process list went through the command runner.
  EXPECT_NE(root_.Read("/var/log/commands").find("ps > /tmp/linkwarden_exit\n"), std::string::npos);
}

TEST_F(LinkwardenProcessTest, CaughtSignalWritesTheProcessList) {
  // A stand-in ps, so the host's process list stays out of the test.
  root_.Write("/bin-test/ps", "#!/bin/sh\necho '  PID USER COMMAND'\necho '    1 root linkwarden'\n");
  chmod(root_.Host("/bin-test/ps").c_str(), 0755);
  std::string saved_path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (root_.Host("/bin-test") + ":" + saved_path).c_str(), 1);
  Start();
  setenv("PATH", saved_path.c_str(), 1);
  ASSERT_FALSE(HasFatalFailure());
  kill(pid_, SIGINT);
  int status = Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Logged("Catch a signal SIGINT, thread id ")) << Log();
  EXPECT_EQ(root_.Read("/tmp/linkwarden_exit"), "  PID USER COMMAND\n    1 root linkwarden\n");
}

TEST_F(LinkwardenProcessTest, SigtermIsNotCaught) {
  ASSERT_NO_FATAL_FAILURE(Start());
  kill(pid_, SIGTERM);
  int status = Wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_FALSE(Logged("Catch a signal"));
}

}  // namespace
