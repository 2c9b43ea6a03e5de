// CPU time of the supervision work beside one pidof over the table's names,
// with the host filled up to about 300 processes: a plain tick, a fifth tick
// that starts nothing and one that starts knx again. Runs in an IPC
// namespace of its own (the watchdog's semaphores are machine-wide), as root.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "cfg.h"
#include "config_keys.h"
#include "ipc.h"
#include "proc_scan.h"
#include "process_table.h"
#include "startup.h"
#include "supervision.h"
#include "syslog_cmd.h"
#include "vzlib.h"
#include "vzlog.h"

extern char **environ;

namespace {

constexpr int kHostProcesses = 300;
constexpr const char *kIdleEnv = "TK_BENCH_IDLE";

std::string g_root;
std::string g_self;
std::vector<pid_t> g_children;
SupervisionState g_state{};

int CountProcesses() {
  int n = 0;
  DIR *dir = opendir("/proc");
  if (!dir) return 0;
  while (const dirent *e = readdir(dir)) n += e->d_name[0] >= '1' && e->d_name[0] <= '9';
  closedir(dir);
  return n;
}

// This program again, idling under the given argv.
pid_t SpawnIdle(const std::vector<std::string> &argv) {
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, g_self.c_str(), nullptr, nullptr, args.data(), environ) != 0) return 0;
  g_children.push_back(pid);
  return pid;
}

void StartRows() {
  const char *programs[] = {"mediacore", "linkwarden", "relayagent", "panelapp", "beacond", "knx"};
  for (const char *p : programs) SpawnIdle({g_root + "/app/bin/" + p});
  SpawnIdle({g_root + "/app/bin/lighttpd", "-D", "-f", g_root + "/app/config/web/lighttpd.conf", "-m",
             g_root + "/app/lib/"});
  SpawnIdle({g_root + "/app/bin/sip", "-a", "0"});
  SpawnIdle({"syslogd", "-S", "-O", g_root + "/tmp/Messages", "-s", "200", "-b5"});
  while (CountProcesses() < kHostProcesses) SpawnIdle({"idle"});
}

bool SetUpDevice() {
  char tmpl[] = "/tmp/tk_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  g_root = tmpl;
  setenv("DEVICE_ROOT", g_root.c_str(), 1);
  // A start's shell leaves knx to us, so that it can be waited for.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  std::string bin = g_root + "/app/bin";
  if (mkdir((g_root + "/app").c_str(), 0755) != 0 || mkdir(bin.c_str(), 0755) != 0 ||
      symlink(g_self.c_str(), (bin + "/knx").c_str()) != 0) {
    return false;
  }
  if (unshare(CLONE_NEWIPC) != 0) {
    fprintf(stderr, "an IPC namespace of its own is needed (run as root)\n");
    return false;
  }
  vz_log_init("taskkeeper", 6);
  g_bBeacondPresent = 1;
  g_pProcessPIDMutex = vz_mutex_create();
  if (PrepareSupervision(&g_state) != 0) return false;
  for (int i = 0; i < MONITOR_PROCESS_ID_MAX; i++) processList[i].bEnable = static_cast<uint8_t>(IsProcessEnabled(i));
  BuildSyslogCmd();
  StartRows();
  usleep(300 * 1000);
  ScanProcessPids();
  return true;
}

// Spawned here, or left to us by a start's shell.
bool IsOurChild(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  FILE *f = fopen(path, "re");
  if (!f) return false;
  char line[128];
  long ppid = -1;
  while (ppid < 0 && fgets(line, sizeof line, f)) sscanf(line, "PPid: %ld", &ppid);
  fclose(f);
  return ppid == getpid();
}

// knx ended as a crash would end it; only a process of ours is killed.
bool EndKnx() {
  pid_t pid = processList[MONITOR_PROCESS_ID_KNX].nPid;
  if (pid <= 0 || !IsOurChild(pid) || kill(pid, SIGKILL) != 0) return false;
  return waitpid(pid, nullptr, 0) == pid;
}

void TearDownDevice() {
  EndKnx();
  for (pid_t pid : g_children) kill(pid, SIGKILL);
  for (pid_t pid : g_children) waitpid(pid, nullptr, 0);
  std::string cmd = "rm -rf '" + g_root + "'";
  if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", g_root.c_str());
}

double ThreadCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Ticks at counts of one kind, each measured in CPU time of this thread.
void RunTicks(benchmark::State &state, bool fifth) {
  uint32_t count = 300;
  for (auto _ : state) {
    do {
      count++;
    } while ((count % 5 == 0) != fifth);
    g_nTickCount = count;
    double start = ThreadCpuSeconds();
    SupervisionTick(&g_state);
    state.SetIterationTime(ThreadCpuSeconds() - start);
  }
  int known = 0;
  for (const MonitorProcessInfo &row : processList) known += row.nPid != 0;
  state.counters["rows_known"] = known;
  state.counters["host_processes"] = CountProcesses();
}

double WallSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void BM_PlainTick(benchmark::State &state) { RunTicks(state, false); }
void BM_FifthTick(benchmark::State &state) { RunTicks(state, true); }

// A fifth tick that finds knx gone and starts it again: CPU time, beside
// the wall time that the tick held the table for (the start and the scans
// until its pid is known) and how often it knew the pid at its end.
void BM_FifthTickStartingKnx(benchmark::State &state) {
  double wall = 0;
  int known = 0;
  for (auto _ : state) {
    if (!EndKnx()) {
      state.SkipWithError("knx has no pid to end");
      break;
    }
    // A fifth tick, 10 after the last start, even (no watchdog); counts go
    // on from the last run.
    uint32_t count = std::max(g_nTickCount.load(), 1000000u) / 10 * 10 + 10;
    g_nTickCount = count;
    double start_wall = WallSeconds();
    double start = ThreadCpuSeconds();
    SupervisionTick(&g_state);
    state.SetIterationTime(ThreadCpuSeconds() - start);
    wall += WallSeconds() - start_wall;
    known += processList[MONITOR_PROCESS_ID_KNX].nPid != 0;
  }
  double n = static_cast<double>(state.iterations());
  state.counters["wall_us"] = n > 0 ? wall * 1e6 / n : 0;
  state.counters["knx_known"] = n > 0 ? known / n : 0;
  state.counters["host_processes"] = CountProcesses();
}

// One pidof over the same 14 names: the child's own CPU time.
void BM_Pidof(benchmark::State &state) {
  std::vector<std::string> words = {"pidof"};
  for (const MonitorProcessInfo &row : processList) {
    std::string name = row.szName;
    words.push_back(name.substr(0, name.find(' ')));
  }
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawnp(&pid, "pidof", &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("pidof could not start");
      break;
    }
    int status;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    state.SetIterationTime(usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                           usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6);
  }
  posix_spawn_file_actions_destroy(&actions);
  state.counters["host_processes"] = CountProcesses();
}

BENCHMARK(BM_PlainTick)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FifthTick)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FifthTickStartingKnx)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pidof)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  if (getenv(kIdleEnv)) {
    for (;;) pause();
  }
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
  g_self = self;
  setenv(kIdleEnv, "1", 1);
  if (!SetUpDevice()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TearDownDevice();
  return 0;
}
