// The real program under its own device root and IPC namespace: the tick-0
// start order for several configurations, the banner and the signals.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cfg.h"
#include "child_process.h"
#include "config_keys.h"
#include "daemon_process.h"
#include "signals.h"
#include "standins.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

class TaskkeeperProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.ScriptCommand("*&", 0);
    root_.ScriptCommand("killall syslogd", 0);
  }
  void TearDown() override {
    daemon_.Stop();
    KillStandins(root_);
  }

  // The program in an IPC namespace of its own: its watchdog touches the
  // machine-wide semaphores of the watched range.
  void Start(const std::vector<std::string> &args = {}) {
    std::vector<std::string> argv = {"taskkeeper"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(daemon_.Start(argv, CLONE_NEWIPC));
    ASSERT_TRUE(WaitFor([&] { return Count("Init taskkeeper") > inits_; })) << Log();
    inits_++;
  }
  int Count(const std::string &text) const {
    int n = 0;
    std::string log = Log();
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) n++;
    return n;
  }
  int Wait() { return daemon_.Wait(); }
  bool Alive() { return daemon_.Runs(); }

  std::vector<std::string> Starts() const { return JournalStarts(root_); }
  std::string Log() const { return root_.Read("/var/log/messages"); }
  bool Logged(const std::string &text) const { return Log().find(text) != std::string::npos; }

  TempRoot root_;
  DaemonProcess daemon_{TASKKEEPER_BIN};
  int inits_ = 0;
};

struct StartCase {
  const char *name;
  int prefsd, factory, remote, telnet, busy;
  bool beacond_file, knx_running;
  std::vector<std::string> starts;
};

TEST_F(TaskkeeperProcessTest, TickZeroStartOrder) {
  const std::string lighttpd = "/app/bin/lighttpd -D -f /app/config/web/lighttpd.conf -m /app/lib/&";
  const StartCase cases[] = {
      {"defaults", 0, 0, 0, 0, 0, false, false,
       {"/app/bin/mediacore&", "/app/bin/linkwarden&", lighttpd, "/app/bin/sip -a 0&",
        "/app/bin/relayagent&", "/app/bin/panelapp&", "/app/bin/knx&"}},
      {"everything on", 1, 0, 1, 1, 0, true, false,
       {"/usr/sbin/telnetd&", "/app/bin/mediacore&", "/app/bin/linkwarden&", lighttpd,
        "/app/bin/sip -a 0&", "/app/bin/prefsd&", "/app/bin/relayagent&", "/app/bin/panelapp&",
        "/app/bin/beacond&", "/app/bin/remote_syslog&", "/app/bin/knx&", "/usr/sbin/telnetd&"}},
      {"factory window", 0, 1, 0, 0, 0, false, false,
       {"/app/bin/mediacore&", "/app/bin/linkwarden&", lighttpd, "/app/bin/sip -a 0&",
        "/app/bin/prefsd&", "/app/bin/relayagent&", "/app/bin/panelapp&", "/app/bin/knx&"}},
      // Busy at start: a running knx is adopted and not started again.
      {"busy adopts", 0, 0, 0, 0, 1, false, true,
       {"/app/bin/mediacore&", "/app/bin/linkwarden&", lighttpd, "/app/bin/sip -a 0&",
        "/app/bin/relayagent&", "/app/bin/panelapp&"}},
      // Not busy: the running knx is started once more.
      {"not busy", 0, 0, 0, 0, 0, false, true,
       {"/app/bin/mediacore&", "/app/bin/linkwarden&", lighttpd, "/app/bin/sip -a 0&",
        "/app/bin/relayagent&", "/app/bin/panelapp&", "/app/bin/knx&"}},
  };
  for (const StartCase &c : cases) {
    SCOPED_TRACE(c.name);
    unlink(root_.Host("/var/log/commands").c_str());
    unlink(root_.Host("/app/bin/beacond").c_str());
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_PREFSD_ENABLE, c.prefsd);
    cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_CHECK_FACTORY_STATUS, c.factory);
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_REMOTE_SYSLOG_ENABLE, c.remote);
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TELNET_ENABLE, c.telnet);
    cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_BUSY_STATUS, c.busy);
    if (c.beacond_file) root_.Write("/app/bin/beacond", "");
    pid_t knx = 0;
    if (c.knx_running) {
      knx = SpawnStandin({root_.Host("/app/bin/knx")});
      ASSERT_TRUE(StandinLogged(root_, "knx", "started"));
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(WaitFor([&] { return Starts().size() >= c.starts.size(); })) << ::testing::PrintToString(Starts());
    usleep(200 * 1000);  // nothing more follows before tick 1
    EXPECT_EQ(Starts(), c.starts);
    daemon_.Signal(SIGTERM);
    EXPECT_EQ(Wait(), 0);
    if (knx) KillAndReap(knx);
  }
}

TEST_F(TaskkeeperProcessTest, BannerUsr1GoesOnTermEndsWithZero) {
  ASSERT_NO_FATAL_FAILURE(Start({"-l", "6"}));
  std::regex banner(R"(Init taskkeeper, Version 1\.0\.0\.59, Build at [A-Z][a-z]{2} [ 0-9]\d \d{4} \d{2}:\d{2}:\d{2})");
  EXPECT_TRUE(std::regex_search(Log(), banner)) << Log();
  EXPECT_TRUE(Logged("--taskkeeper-------STATUS_KEY_CHECK_FACTORY_STATUS=0--"));

  daemon_.Signal(SIGUSR1);
  ASSERT_TRUE(WaitFor([&] { return Logged("Catch a signal SIGUSR1, thread id "); }));
  usleep(300 * 1000);
  EXPECT_TRUE(Alive());

  daemon_.Signal(SIGTERM);
  int status = Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::regex term(R"(Catch a signal SIGTERM, thread id \d+\.)");
  EXPECT_TRUE(std::regex_search(Log(), term)) << Log();
}

// ThreadSanitizer takes SIGSEGV and SIGABRT for faults of the thread and runs
// the handler at once even when kill() sent them, inside its own bookkeeping
// of the interrupted call: the handler's write() then waits on that lock for
// good. Only the sanitizer hangs; such builds send the other three.
#if defined(__SANITIZE_THREAD__)
#define TK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TK_THREAD_SANITIZER 1
#endif
#endif
#ifdef TK_THREAD_SANITIZER
constexpr int kFatalSignals[] = {SIGINT, SIGHUP, SIGQUIT};
#else
constexpr int kFatalSignals[] = {SIGINT, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT};
#endif

TEST_F(TaskkeeperProcessTest, FatalSignalsEndWithZero) {
  for (int sig : kFatalSignals) {
    ASSERT_NO_FATAL_FAILURE(Start());
    daemon_.Signal(sig);
    int status = Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << sig << " status " << status;
  }
  EXPECT_TRUE(Logged("Catch a signal SIGINT, thread id "));
  EXPECT_TRUE(Logged("Catch a signal SIGHUP, thread id "));
  EXPECT_TRUE(Logged("Catch a signal SIGQUIT, thread id "));
#ifndef TK_THREAD_SANITIZER
  EXPECT_TRUE(Logged("Catch a signal SIGSEGV, thread id "));
  EXPECT_TRUE(Logged("Catch a signal SIGABRT, thread id "));
#endif
}

TEST(TaskkeeperSignalTest, Usr1RaisesTheLevelToSeven) {
  TempRoot root;
  std::string failure = RunInChild([&]() -> std::string {
    vz_log_init("taskkeeper", 3);
    if (InstallSignalHandlers() != 0) return "no signal thread";
    vz_log_debug("before the signal");
    raise(SIGUSR1);
    if (!WaitFor([&] { return root.Read("/var/log/messages").find("Catch a signal SIGUSR1") != std::string::npos; })) {
      return "no SIGUSR1 line";
    }
    vz_log_debug("after the signal");
    std::string log = root.Read("/var/log/messages");
    if (log.find("before the signal") != std::string::npos) return "level 3 let a debug line through";
    if (log.find("after the signal") == std::string::npos) return "level not raised to 7";
    return "";
  });
  EXPECT_EQ(failure, "");
}

TEST(TaskkeeperSignalTest, RealFaultIsLoggedAndEndsWithZero) {
  TempRoot root;
  std::string failure = RunInChild([&]() -> std::string {
    vz_log_init("taskkeeper", 6);
    if (InstallSignalHandlers() != 0) return "no signal thread";
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return "no page";
    *static_cast<volatile char *>(page) = 1;
    return "went on after the fault";
  });
  EXPECT_EQ(failure, "");
  EXPECT_NE(root.Read("/var/log/messages").find("Catch a signal SIGSEGV, thread id "), std::string::npos);
}

}  // namespace
