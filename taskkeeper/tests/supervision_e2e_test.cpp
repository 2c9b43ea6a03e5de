// The supervision ticks against stand-ins of the device's programs: real
// processes started through the shell, real /proc, real IPC sockets. The
// tests run in a PID namespace of their own, each test in an IPC namespace
// of its own, since the watched semaphores are machine-wide.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "alarms.h"
#include "cfg.h"
#include "config_keys.h"
#include "frame_listener.h"
#include "ipc.h"
#include "ipc_handler.h"
#include "proc_files.h"
#include "proc_scan.h"
#include "process_control.h"
#include "process_table.h"
#include "standins.h"
#include "startup.h"
#include "supervision.h"
#include "taskkeeper_msg.h"
#include "temp_root.h"
#include "vzlib.h"

namespace {

const char *const kDefaultStarts[] = {"/app/bin/mediacore&",  "/app/bin/linkwarden&",
                                      "/app/bin/lighttpd -D -f /app/config/web/lighttpd.conf -m /app/lib/&",
                                      "/app/bin/sip -a 0&",   "/app/bin/relayagent&",
                                      "/app/bin/panelapp&",   "/app/bin/knx&"};

struct Alarm {
  int code = 0;
  std::string info;
};

// Frames of one id as the stand-in logged them ("msg id=0x... data=<hex>").
std::vector<std::string> LoggedData(const TempRoot &root, const std::string &name, const std::string &id) {
  std::vector<std::string> out;
  for (const std::string &line : StandinLines(root, name)) {
    if (line.find("msg id=" + id + " ") == std::string::npos) continue;
    std::string hex = line.substr(line.find("data=") + 5);
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    out.push_back(bytes);
  }
  return out;
}

std::vector<Alarm> Alarms(const TempRoot &root) {
  std::vector<Alarm> alarms;
  for (const std::string &d : LoggedData(root, "relayagent", "0xf10030")) {
    if (d.size() != 660) continue;
    Alarm a;
    memcpy(&a.code, d.data(), 4);
    a.info = d.c_str() + 148;
    alarms.push_back(a);
  }
  return alarms;
}

// Busy processes on every CPU while it lives, so that a started program
// is slow to come out of execve().
class CpuLoad {
 public:
  CpuLoad() {
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < std::max(cpus, 1L); i++) {
      pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (volatile unsigned spin = 0;; spin = spin + 1) {
        }
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~CpuLoad() {
    for (pid_t pid : pids_) KillAndReap(pid);
  }
  CpuLoad(const CpuLoad &) = delete;
  CpuLoad &operator=(const CpuLoad &) = delete;

 private:
  std::vector<pid_t> pids_;
};

// The shell's "syslogd" is the stand-in, first on PATH, and its start runs
// for real: the sandbox flag lets the line through (the tests have a PID
// namespace of their own), "killall syslogd" stays scripted.
class SyslogdStandinOnPath {
 public:
  explicit SyslogdStandinOnPath(const TempRoot &root) {
    root.MakeDir("/standin-bin");
    link_ = root.Host("/standin-bin/syslogd");
    ok_ = symlink(StandinProgram().c_str(), link_.c_str()) == 0 && access(link_.c_str(), X_OK) == 0;
    if (!ok_) return;
    const char *path = getenv("PATH");
    saved_path_ = path ? path : "/usr/bin:/bin";
    setenv("PATH", (root.Host("/standin-bin") + ":" + saved_path_).c_str(), 1);
    setenv("DEVICE_SANDBOX", "1", 1);
    root.Write("/seam/command_results", "");
    root.ScriptCommand("killall syslogd", 0);
    root.ScriptCommand("/usr/sbin/telnetd&", 0);
  }
  ~SyslogdStandinOnPath() {
    if (!ok_) return;
    unsetenv("DEVICE_SANDBOX");
    setenv("PATH", saved_path_.c_str(), 1);
  }
  SyslogdStandinOnPath(const SyslogdStandinOnPath &) = delete;
  SyslogdStandinOnPath &operator=(const SyslogdStandinOnPath &) = delete;
  bool ok() const { return ok_; }

 private:
  std::string link_;
  std::string saved_path_;
  bool ok_ = false;
};

class SupervisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(unshare(CLONE_NEWIPC), 0) << "a private IPC namespace is needed";
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ResetMonitorState();
    InstallStandins(root_);
    root_.ScriptCommand("killall syslogd", 0);
    root_.ScriptCommand("syslogd *", 0);
    root_.ScriptCommand("/usr/sbin/telnetd&", 0);
    ipc_register(IPC_ID_TASKKEEPER);
    ASSERT_EQ(PrepareSupervision(&state_), 0);
  }

  void TearDown() override {
    KillStandins(root_);
    free(state_.TryLockCount);
    ResetMonitorState();
  }

  void Tick() {
    ReapExited();
    SupervisionTick(&state_);
  }
  // Ticks until the count has passed `last`.
  void TickThrough(uint32_t last) {
    while (g_nTickCount <= last) Tick();
  }
  // Tick 0, which learns the pids of what it started; then waits for the
  // stand-ins to be up.
  void StartAll(const std::vector<std::string> &names) {
    PrepareProcessTable();
    Tick();
    for (const std::string &name : names) ASSERT_TRUE(StandinLogged(root_, name, "started")) << name;
    // panelapp's receiver has to be up before anything is sent to it.
    ASSERT_TRUE(StandinLogged(root_, "panelapp", "listening"));
    ASSERT_TRUE(StandinLogged(root_, "relayagent", "listening"));
  }
  void StartDefaults() {
    StartAll({"mediacore", "linkwarden", "lighttpd", "sip", "relayagent", "panelapp", "knx"});
    EXPECT_EQ(Starts(), std::vector<std::string>(std::begin(kDefaultStarts), std::end(kDefaultStarts)));
  }
  std::vector<std::string> Starts() const { return JournalStarts(root_); }
  std::string Log() const { return root_.Read("/var/log/messages"); }
  bool Logged(const std::string &text) const { return Log().find(text) != std::string::npos; }
  pid_t RowPid(int row) const { return processList[row].nPid; }

  TempRoot root_;
  SupervisionState state_{};
};

TEST_F(SupervisionTest, TickZeroStartsEnabledRowsInTableOrderAndLearnsThem) {
  g_bBeacondPresent = 1;
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_PREFSD_ENABLE, 1);
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_REMOTE_SYSLOG_ENABLE, 1);
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TELNET_ENABLE, 1);
  ASSERT_NO_FATAL_FAILURE(StartAll({"mediacore", "linkwarden", "lighttpd", "sip", "prefsd", "relayagent",
                                    "panelapp", "beacond", "remote_syslog", "knx"}));
  const std::vector<std::string> expected = {
      "/usr/sbin/telnetd&",  // start-up, and again at tick 0
      "/app/bin/mediacore&", "/app/bin/linkwarden&",
      "/app/bin/lighttpd -D -f /app/config/web/lighttpd.conf -m /app/lib/&",
      "/app/bin/sip -a 0&", "/app/bin/prefsd&", "/app/bin/relayagent&", "/app/bin/panelapp&",
      "/app/bin/beacond&", "/app/bin/remote_syslog&", "/app/bin/knx&", "/usr/sbin/telnetd&"};
  EXPECT_EQ(Starts(), expected);
  const std::pair<int, const char *> rows[] = {
      {MONITOR_PROCESS_ID_MEDIACORE, "mediacore"}, {MONITOR_PROCESS_ID_LINKWARDEN, "linkwarden"},
      {MONITOR_PROCESS_ID_LIGHTTPD, "lighttpd"},   {MONITOR_PROCESS_ID_SIP, "sip"},
      {MONITOR_PROCESS_ID_PREFSD, "prefsd"},       {MONITOR_PROCESS_ID_RELAYAGENT, "relayagent"},
      {MONITOR_PROCESS_ID_PANELAPP, "panelapp"},   {MONITOR_PROCESS_ID_BEACOND, "beacond"},
      {MONITOR_PROCESS_ID_REMOTE_SYSLOG, "remote_syslog"}, {MONITOR_PROCESS_ID_KNX, "knx"}};
  for (const auto &r : rows) EXPECT_EQ(RowPid(r.first), StandinPid(root_, r.second)) << r.second;
  EXPECT_EQ(RowPid(MONITOR_PROCESS_ID_WEBGATE), 0);
}

TEST_F(SupervisionTest, SyslogdFollowsAtTickTenWithItsCommand) {
  struct Case {
    int remote;
    std::string expect;
  } cases[] = {{0, "syslogd -S -O /tmp/Messages -s 200 -b5&"},
               {1, "syslogd -S -O /tmp/Messages -s 200 -b5 -L -R 127.0.0.1:514&"}};
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_SYSLOG_SERVER, "127.0.0.1:514");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expect);
    KillStandins(root_);
    unlink(root_.Host("/var/log/commands").c_str());
    ResetMonitorState();
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_REMOTE_SYSLOG_ENABLE, c.remote);
    PrepareProcessTable();
    for (uint32_t tick = 0; tick < 10; tick++) {
      Tick();
      EXPECT_EQ(JournalCount(root_, "killall syslogd"), 0) << "tick " << tick;
    }
    Tick();
    // Rows whose stand-in a loaded machine started late are started again
    // at tick 10 too, so only the order of the two syslogd lines counts.
    std::vector<std::string> journal = Journal(root_);
    auto killall = std::find(journal.begin(), journal.end(), "killall syslogd");
    ASSERT_NE(killall, journal.end());
    ASSERT_NE(killall + 1, journal.end());
    EXPECT_EQ(*(killall + 1), c.expect);
  }
}

TEST_F(SupervisionTest, LostProgramsAreReportedAndStartedAgainWithSpacing) {
  ASSERT_NO_FATAL_FAILURE(StartDefaults());
  TickThrough(12);
  pid_t linkwarden = RowPid(MONITOR_PROCESS_ID_LINKWARDEN);
  pid_t knx = RowPid(MONITOR_PROCESS_ID_KNX);
  ASSERT_GT(linkwarden, 0);
  ASSERT_GT(knx, 0);
  KillAndReap(linkwarden);
  KillAndReap(knx);
  TickThrough(14);
  EXPECT_EQ(RowPid(MONITOR_PROCESS_ID_KNX), knx) << "noticed only at a fifth tick";
  EXPECT_EQ(JournalCount(root_, "/app/bin/knx&"), 1);
  TickThrough(15);
  // Both losses are reported, though the first one made a scan.
  EXPECT_TRUE(Logged("Process linkwarden not exists."));
  EXPECT_TRUE(Logged("Process knx not exists."));
  EXPECT_EQ(JournalCount(root_, "/app/bin/knx&"), 2);
  EXPECT_EQ(JournalCount(root_, "/app/bin/linkwarden&"), 2);
  EXPECT_EQ(processList[MONITOR_PROCESS_ID_KNX].nStartCount, 15u);

  // The lost-process message names linkwarden only; knx gets none.
  ASSERT_TRUE(StandinLogged(root_, "panelapp", "msg id=0x1200000"));
  std::vector<std::string> lost = LoggedData(root_, "panelapp", "0x1200000");
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0], std::string("linkwarden") + '\0');
  // One restart alarm for the reset period: the first row in table order.
  ASSERT_TRUE(StandinLogged(root_, "relayagent", "msg id=0xf10030"));
  std::vector<Alarm> alarms = Alarms(root_);
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].code, MAINTENANCE_ALARM_PROCESS_RESTART);
  EXPECT_EQ(alarms[0].info, "process linkwarden pid " + std::to_string(linkwarden) + " restart");

  // Lost again within 10 ticks of its start: started at tick 25, not 20.
  pid_t second = RowPid(MONITOR_PROCESS_ID_KNX);
  ASSERT_GT(second, 0);
  ASSERT_NE(second, knx);
  Tick();  // 16
  KillAndReap(second);
  TickThrough(24);
  EXPECT_EQ(JournalCount(root_, "/app/bin/knx&"), 2);
  Tick();  // 25
  EXPECT_EQ(JournalCount(root_, "/app/bin/knx&"), 3);
}

TEST_F(SupervisionTest, PanelappIsLookedForEveryTick) {
  ASSERT_NO_FATAL_FAILURE(StartDefaults());
  TickThrough(15);
  pid_t first = RowPid(MONITOR_PROCESS_ID_PANELAPP);
  ASSERT_GT(first, 0);
  KillAndReap(first);
  // knx is not looked at this tick, but its loss must not vanish in the scan.
  KillAndReap(RowPid(MONITOR_PROCESS_ID_KNX));
  Tick();  // 16: noticed and started again at once
  EXPECT_TRUE(Logged("Process panelapp not exists."));
  EXPECT_TRUE(Logged("Process knx not exists."));
  EXPECT_EQ(JournalCount(root_, "/app/bin/knx&"), 1) << "started at its own tick only";
  EXPECT_EQ(JournalCount(root_, "/app/bin/panelapp&"), 2);
  pid_t second = RowPid(MONITOR_PROCESS_ID_PANELAPP);
  ASSERT_GT(second, 0);
  ASSERT_TRUE(WaitFor([&] { return StandinPid(root_, "panelapp") == second; }));
  KillAndReap(second);
  for (uint32_t tick = 17; tick <= 25; tick++) {
    Tick();
    EXPECT_EQ(JournalCount(root_, "/app/bin/panelapp&"), 2) << "tick " << tick;
  }
  Tick();  // 26 = 16 + 10
  EXPECT_EQ(JournalCount(root_, "/app/bin/panelapp&"), 3);
}

TEST_F(SupervisionTest, AProgramStartedInATickIsKnownRightAfterIt) {
  ASSERT_NO_FATAL_FAILURE(StartDefaults());
  CpuLoad load;
  // panelapp is looked at every tick; ticks ending in 2 run neither the
  // fifth-tick passes nor the watchdog.
  for (int round = 0; round < 50; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t before = RowPid(MONITOR_PROCESS_ID_PANELAPP);
    ASSERT_GT(before, 0);
    KillAndReap(before);
    g_nTickCount = 12 + 10 * round;
    Tick();
    ASSERT_EQ(JournalCount(root_, "/app/bin/panelapp&"), round + 2);
    pid_t after = RowPid(MONITOR_PROCESS_ID_PANELAPP);
    ASSERT_GT(after, 0) << "the tick that started it did not learn it";
    ASSERT_NE(after, before);
    ASSERT_TRUE(WaitFor([&] { return StandinPid(root_, "panelapp") == after; }));
  }
}

TEST_F(SupervisionTest, AProgramKilledOneTickAfterItsRestartIsReportedLost) {
  ASSERT_NO_FATAL_FAILURE(StartDefaults());
  auto losses = [&](const std::string &name) {
    std::string log = Log(), line = "Process " + name + " not exists.";
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) n++;
    return n;
  };
  CpuLoad load;
  // knx, looked at every fifth tick: started again at 15, killed after 16.
  TickThrough(14);
  KillAndReap(RowPid(MONITOR_PROCESS_ID_KNX));
  Tick();  // 15
  ASSERT_EQ(JournalCount(root_, "/app/bin/knx&"), 2);
  Tick();  // 16
  KillAndReap(RowPid(MONITOR_PROCESS_ID_KNX));
  TickThrough(19);
  EXPECT_EQ(losses("knx"), 1);
  Tick();  // 20
  EXPECT_EQ(losses("knx"), 2);

  // panelapp, looked at every tick: started again at 25, killed after 26.
  TickThrough(24);
  KillAndReap(RowPid(MONITOR_PROCESS_ID_PANELAPP));
  Tick();  // 25
  ASSERT_EQ(JournalCount(root_, "/app/bin/panelapp&"), 2);
  Tick();  // 26
  pid_t restarted = RowPid(MONITOR_PROCESS_ID_PANELAPP);
  KillAndReap(restarted);
  Tick();  // 27
  EXPECT_EQ(losses("panelapp"), 2);
  EXPECT_EQ(JournalCount(root_, "/app/bin/panelapp&"), 2) << "within 10 ticks of its start";
}

TEST_F(SupervisionTest, UnchangedSystemSectionOneTickAfterSyslogdsStartDoesNothing) {
  SyslogdStandinOnPath syslogd(root_);
  ASSERT_TRUE(syslogd.ok());
  const std::string command = "syslogd -S -O /tmp/Messages -s 200 -b5&";
  PrepareProcessTable();
  TickThrough(9);
  CpuLoad load;
  Tick();  // 10
  ASSERT_EQ(JournalCount(root_, command), 1) << "started at tick 10";
  ASSERT_EQ(JournalCount(root_, "killall syslogd"), 1);
  pid_t started = RowPid(MONITOR_PROCESS_ID_SYSLOGD);
  EXPECT_GT(started, 0);
  Tick();  // 11
  ipc_msg msg{20, MSG_CONFIG_CHANGED, 3, CONFIG_SECTION_SYSTEM, 0};
  auto start = std::chrono::steady_clock::now();
  ipc_handle(&msg, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "held the loop";
  EXPECT_EQ(JournalCount(root_, "killall syslogd"), 1);
  EXPECT_EQ(JournalCount(root_, command), 1);
  ASSERT_TRUE(StandinLogged(root_, "syslogd", "started"));
  EXPECT_EQ(StandinPid(root_, "syslogd"), started);
}

TEST_F(SupervisionTest, UnchangedSystemSectionLeavesTheRunningSyslogdAlone) {
  pid_t ended = SpawnStandin({"syslogd", "-S", "-O", root_.Host("/tmp/Messages"), "-s", "200", "-b5"});
  ASSERT_TRUE(StandinLogged(root_, "syslogd", "started"));
  KillAndReap(ended);
  pid_t syslogd = SpawnStandin({"syslogd", "-S", "-O", root_.Host("/tmp/Messages"), "-s", "200", "-b5"});
  ASSERT_TRUE(WaitFor([&] { return StandinPid(root_, "syslogd") == syslogd; }));
  struct Case {
    const char *row_holds;
    pid_t pid;
  } cases[] = {{"its pid", syslogd}, {"no pid yet", 0}, {"an ended syslogd", ended}};
  PrepareProcessTable();
  ipc_msg msg{20, MSG_CONFIG_CHANGED, 3, CONFIG_SECTION_SYSTEM, 0};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row_holds);
    processList[MONITOR_PROCESS_ID_SYSLOGD].nPid = c.pid;
    auto start = std::chrono::steady_clock::now();
    ipc_handle(&msg, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(JournalCount(root_, "killall syslogd"), 0);
    EXPECT_EQ(RowPid(MONITOR_PROCESS_ID_SYSLOGD), c.pid) << "the row is left to the scans";
  }
  KillAndReap(syslogd);
}

TEST_F(SupervisionTest, MemoryGrowthIsKilledAndStartedAgain) {
  ASSERT_NO_FATAL_FAILURE(StartDefaults());
  pid_t sip = RowPid(MONITOR_PROCESS_ID_SIP);
  ASSERT_GT(sip, 0);
  // Above the row's floor of 15360 KB, so the first reading is the baseline.
  TellStandin(root_, "sip", "grow 16384");
  ASSERT_TRUE(StandinLogged(root_, "sip", "grew 16384"));
  g_nTickCount = 59;
  Tick();
  uint32_t baseline = processList[MONITOR_PROCESS_ID_SIP].nOriMem;
  EXPECT_EQ(baseline, GetProcessVmSize(static_cast<unsigned>(sip)));
  EXPECT_GE(baseline, 15360u);
  // Less than the allowance: kept.
  TellStandin(root_, "sip", "grow 1024");
  ASSERT_TRUE(StandinLogged(root_, "sip", "grew 1024"));
  g_nTickCount = 119;
  Tick();
  EXPECT_FALSE(Logged("Kill sip -a 0 successful."));
  TellStandin(root_, "sip", "grow 1100");
  ASSERT_TRUE(StandinLogged(root_, "sip", "grew 1100"));
  g_nTickCount = 179;
  Tick();
  EXPECT_TRUE(Logged("Kill sip -a 0 successful."));
  EXPECT_EQ(RowPid(MONITOR_PROCESS_ID_SIP), sip) << "the kill keeps the pid";
  // SIGKILL lands a little later: until it is reaped its /proc entry stays.
  ASSERT_EQ(waitpid(sip, nullptr, 0), sip);
  g_nTickCount = 180;
  Tick();
  EXPECT_TRUE(Logged("Process sip -a 0 not exists."));
  EXPECT_EQ(JournalCount(root_, "/app/bin/sip -a 0&"), 2);
}

TEST_F(SupervisionTest, ZombiesAreKilledAndRaiseTheStateAlarm) {
  ASSERT_NO_FATAL_FAILURE(StartDefaults());
  pid_t sip = RowPid(MONITOR_PROCESS_ID_SIP);
  pid_t knx = RowPid(MONITOR_PROCESS_ID_KNX);
  TellStandin(root_, "sip", "exit");
  TellStandin(root_, "knx", "exit");
  // Not reaped: both stay zombies.
  ASSERT_TRUE(WaitFor([&] { return GetProcessState(sip) == PROCESS_STATE_ZOMBIE && GetProcessState(knx) == PROCESS_STATE_ZOMBIE; }));
  g_nTickCount = 59;
  SupervisionTick(&state_);
  EXPECT_TRUE(Logged("Unknow Process:sip -a 0 zombie, Just Kill"));
  g_nTickCount = 62;
  SupervisionTick(&state_);
  ASSERT_TRUE(WaitFor([&] { return Alarms(root_).size() == 1; }));
  EXPECT_EQ(Alarms(root_)[0].code, MAINTENANCE_ALARM_PROCESS_STATE);
  // The first zombie in table order.
  EXPECT_EQ(Alarms(root_)[0].info, "Process:sip -a 0 pid:" + std::to_string(sip) + " in zombie state !!!");
}

TEST_F(SupervisionTest, ThreadAndDescriptorAlarms) {
  ASSERT_NO_FATAL_FAILURE(StartDefaults());
  pid_t knx = RowPid(MONITOR_PROCESS_ID_KNX);
  ASSERT_GT(knx, 0);
  TellStandin(root_, "knx", "threads 49");
  ASSERT_TRUE(StandinLogged(root_, "knx", "threads 49"));
  g_nTickCount = 15;
  Tick();
  EXPECT_TRUE(Alarms(root_).empty());
  TellStandin(root_, "knx", "threads 1");
  ASSERT_TRUE(StandinLogged(root_, "knx", "threads 1"));
  Tick();  // 16: not a fifth tick
  g_nTickCount = 20;
  Tick();
  ASSERT_TRUE(WaitFor([&] { return Alarms(root_).size() == 1; }));
  EXPECT_EQ(Alarms(root_)[0].code, MAINTENANCE_ALARM_THREADS);
  EXPECT_EQ(Alarms(root_)[0].info, "knx " + std::to_string(knx) + " has 51 subthread");

  int fds = CountOpenFds(static_cast<unsigned>(knx));
  TellStandin(root_, "knx", "fds " + std::to_string(500 - fds));
  ASSERT_TRUE(WaitFor([&] { return CountOpenFds(static_cast<unsigned>(knx)) == 500; }));
  g_nTickCount = 25;
  Tick();
  TellStandin(root_, "knx", "fds 1");
  ASSERT_TRUE(WaitFor([&] { return CountOpenFds(static_cast<unsigned>(knx)) == 501; }));
  g_nTickCount = 30;
  Tick();
  ASSERT_TRUE(WaitFor([&] { return Alarms(root_).size() == 2; }));
  EXPECT_EQ(Alarms(root_)[1].code, MAINTENANCE_ALARM_OPEN_FD);
  EXPECT_EQ(Alarms(root_)[1].info, "knx " + std::to_string(knx) + " open fd: 501 ");
}

TEST_F(SupervisionTest, WatchdogReleasesAKeyHeldTooLong) {
  FrameListener panel(IPC_ID_PANELAPP);
  ASSERT_TRUE(panel.ok());
  ASSERT_EQ(vz_sem_lock(SEM_KEY_SAVE_FILE), 0);
  for (uint32_t count = 0; count <= 10; count++) SemaphoreWatchdog(count, state_.TryLockCount);
  // The first odd tick made the whole range.
  EXPECT_GE(semget(SEM_KEY_BASE, 1, 0), 0);
  EXPECT_GE(semget(SEM_KEY_BASE + SEM_KEY_COUNT - 1, 1, 0), 0);
  EXPECT_EQ(state_.TryLockCount[SEM_KEY_SAVE_FILE - SEM_KEY_BASE], 5);
  EXPECT_NE(vz_sem_trylock(SEM_KEY_SAVE_FILE), 0) << "still held after five tries";
  SemaphoreWatchdog(11, state_.TryLockCount);
  EXPECT_EQ(state_.TryLockCount[SEM_KEY_SAVE_FILE - SEM_KEY_BASE], 0);
  ASSERT_TRUE(panel.WaitFrames(6));
  SemaphoreWatchdog(13, state_.TryLockCount);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<Frame> frames = panel.Frames();
  ASSERT_EQ(frames.size(), 6u) << "one message per failed try, none once free";
  for (const Frame &f : frames) {
    EXPECT_EQ(f.id, MSG_TK2P_SEM_BLOCKED);
    EXPECT_EQ(f.param1, SEM_KEY_SAVE_FILE);
    EXPECT_EQ(f.len, 20);
  }
  EXPECT_EQ(vz_sem_trylock(SEM_KEY_SAVE_FILE), 0) << "released by the watchdog";
  EXPECT_TRUE(Logged("TryLockCount[18] = 5"));
  EXPECT_TRUE(Logged("TryLockCount[18] = 0"));
}

TEST_F(SupervisionTest, SystemSectionRestartsSyslogdOnlyWhenItsCommandChanged) {
  pid_t syslogd = SpawnStandin({"syslogd", "-S", "-O", root_.Host("/tmp/Messages"), "-s", "200", "-b5"});
  ASSERT_TRUE(StandinLogged(root_, "syslogd", "started"));
  PrepareProcessTable();
  ScanProcessPids();
  ASSERT_EQ(RowPid(MONITOR_PROCESS_ID_SYSLOGD), syslogd);
  ipc_msg msg{20, MSG_CONFIG_CHANGED, 3, CONFIG_SECTION_SYSTEM, 0};
  auto start = std::chrono::steady_clock::now();
  ipc_handle(&msg, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(JournalCount(root_, "killall syslogd"), 0) << "the running syslogd matches";

  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_REMOTE_SYSLOG_ENABLE, 1);
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_SYSLOG_SERVER, "127.0.0.1");
  start = std::chrono::steady_clock::now();
  ipc_msg *shared = &msg;
  std::thread handler([shared] { ipc_handle(shared, nullptr); });
  ASSERT_TRUE(WaitFor([&] { return JournalCount(root_, "killall syslogd") == 1; }));
  // The mutex stays taken through the pause after the restart.
  vz_mutex_lock(g_pProcessPIDMutex);
  auto held = std::chrono::steady_clock::now() - start;
  vz_mutex_unlock(g_pProcessPIDMutex);
  handler.join();
  EXPECT_GE(held, std::chrono::milliseconds(4900));
  std::vector<std::string> journal = Journal(root_);
  ASSERT_GE(journal.size(), 3u);
  EXPECT_EQ(journal[0], "killall syslogd");
  EXPECT_EQ(journal[1], "syslogd -S -O /tmp/Messages -s 200 -b5 -L -R 127.0.0.1&");
  EXPECT_EQ(journal[2], "/app/bin/remote_syslog&");
  EXPECT_EQ(RowPid(MONITOR_PROCESS_ID_SYSLOGD), syslogd) << "kept until a scan";

  // Switched off again: the local command matches the running one, and
  // remote_syslog is stopped once at the end of the next tick.
  ASSERT_TRUE(StandinLogged(root_, "remote_syslog", "started"));
  ScanProcessPids();
  pid_t remote = RowPid(MONITOR_PROCESS_ID_REMOTE_SYSLOG);
  ASSERT_GT(remote, 0);
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_REMOTE_SYSLOG_ENABLE, 0);
  ipc_handle(&msg, nullptr);
  EXPECT_EQ(JournalCount(root_, "killall syslogd"), 1);
  g_nTickCount = 1;
  Tick();
  int status = 0;
  ASSERT_EQ(waitpid(remote, &status, 0), remote);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(g_bRemoteSyslogKilled.load(), 1);
  EXPECT_EQ(RowPid(MONITOR_PROCESS_ID_REMOTE_SYSLOG), remote);
  g_nTickCount = 5;
  Tick();
  EXPECT_TRUE(Logged("Process remote_syslog not exists."));
  EXPECT_EQ(JournalCount(root_, "/app/bin/remote_syslog&"), 1) << "disabled: not started again";
  KillAndReap(syslogd);
}

TEST_F(SupervisionTest, RemoteSyslogSwitchedOffBeforeAScanIsStillStopped) {
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_REMOTE_SYSLOG_ENABLE, 1);
  PrepareProcessTable();
  UpdateProcess(MONITOR_PROCESS_ID_REMOTE_SYSLOG);
  ASSERT_TRUE(StandinLogged(root_, "remote_syslog", "started"));
  pid_t remote = StandinPid(root_, "remote_syslog");
  ASSERT_EQ(RowPid(MONITOR_PROCESS_ID_REMOTE_SYSLOG), 0) << "no scan has learnt it";
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_REMOTE_SYSLOG_ENABLE, 0);
  UpdateProcess(MONITOR_PROCESS_ID_REMOTE_SYSLOG);
  StopRemoteSyslog();
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return waitpid(remote, &status, WNOHANG) == remote; }, 3000));
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(g_bRemoteSyslogKilled.load(), 1);
  // Nothing left to stop: the next ticks send nothing.
  StopRemoteSyslog();
  EXPECT_EQ(g_bRemoteSyslogKilled.load(), 1);
}

TEST_F(SupervisionTest, FactoryWindowEndsWithPrefsdStopped) {
  cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_CHECK_FACTORY_STATUS, 1);
  ArmFactoryTimer(&state_);
  EXPECT_EQ(state_.nFactoryTimer, 0);
  FactoryTimerTick(&state_);
  EXPECT_EQ(state_.nFactoryTimer, 900);
  EXPECT_TRUE(Logged("--taskkeeper-------check_time_expired=900--"));

  pid_t prefsd = SpawnStandin({root_.Host("/app/bin/prefsd")});
  ASSERT_TRUE(StandinLogged(root_, "prefsd", "started"));
  processList[MONITOR_PROCESS_ID_PREFSD].nPid = prefsd;
  state_.nFactoryTimer = 0;
  state_.nStartUptime = vz_get_uptime_seconds() - FACTORY_WINDOW_SECONDS - 1;
  FactoryTimerTick(&state_);
  EXPECT_EQ(state_.nFactoryTimer, FACTORY_TIMER_OFF);
  EXPECT_TRUE(Logged("time_expired---------"));
  EXPECT_TRUE(Logged("--taskkeeper-------check_time_expired=-1--"));
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_CHECK_FACTORY_STATUS, 7), 0);
  EXPECT_EQ(processList[MONITOR_PROCESS_ID_PREFSD].bEnable, 0);
  int status = 0;
  ASSERT_EQ(waitpid(prefsd, &status, 0), prefsd);
  EXPECT_TRUE(WIFSIGNALED(status));
}

}  // namespace
