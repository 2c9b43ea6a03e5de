#include "standins.h"

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "alarms.h"
#include "child_spawn.h"
#include "proc_text.h"
#include "process_table.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

const char *const kStandinNames[] = {"mediacore", "linkwarden", "lighttpd", "sip",
                                     "webgate.fcgi", "prefsd", "relayagent", "panelapp",
                                     "beacond", "remote_syslog", "benchcheck", "knx"};

bool Exists(pid_t pid) {
  struct stat st;
  return stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0;
}

}  // namespace

std::string StandinProgram() { return TK_STANDIN_PATH; }

void InstallStandins(const TempRoot &root) {
  root.MakeDir("/app/bin");
  for (const char *name : kStandinNames) {
    std::string link = root.Host(std::string("/app/bin/") + name);
    unlink(link.c_str());
    if (symlink(TK_STANDIN_PATH, link.c_str()) != 0) perror("symlink");
  }
}

std::vector<std::string> StandinLines(const TempRoot &root, const std::string &name) {
  return root.Lines("/var/log/standin/" + name + ".log");
}

pid_t StandinPid(const TempRoot &root, const std::string &name) {
  pid_t pid = 0;
  for (const std::string &line : StandinLines(root, name)) {
    if (line.rfind("started ", 0) == 0) pid = atoi(line.c_str() + 8);
  }
  return pid;
}

bool StandinLogged(const TempRoot &root, const std::string &name, const std::string &text,
                   int timeout_ms) {
  return WaitFor(
      [&] {
        for (const std::string &line : StandinLines(root, name)) {
          if (line.find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout_ms);
}

void TellStandin(const TempRoot &root, const std::string &name, const std::string &line) {
  root.MakeDir("/standin");
  std::ofstream out(root.Host("/standin/" + name), std::ios::app);
  out << line << '\n';
}

void ReapExited() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

void KillAndReap(pid_t pid) {
  if (pid <= 1) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  WaitFor([&] { return !Exists(pid); }, 2000);
}

// Processes of this test: children, or any whose command line names the root
// (a shell that is about to start a stand-in included).
std::vector<pid_t> OwnProcesses(const std::string &root) {
  std::vector<pid_t> pids;
  DIR *dir = opendir("/proc");
  if (!dir) return pids;
  std::string parent_line = "\nPPid:\t" + std::to_string(getpid()) + "\n";
  while (const dirent *e = readdir(dir)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    std::string base = std::string("/proc/") + e->d_name;
    bool mine = ProcText(base + "/cmdline").find(root) != std::string::npos ||
                ProcText(base + "/status").find(parent_line) != std::string::npos;
    if (mine) pids.push_back(atoi(e->d_name));
  }
  closedir(dir);
  return pids;
}

void KillStandins(const TempRoot &root) {
  // Two quiet rounds in a row: nothing is left that could still start one.
  int quiet = 0;
  for (int round = 0; round < 200 && quiet < 2; round++) {
    std::vector<pid_t> pids = OwnProcesses(root.path());
    for (pid_t pid : pids) {
      if (pid != getpid()) kill(pid, SIGKILL);
    }
    ReapExited();
    quiet = pids.empty() ? quiet + 1 : 0;
    usleep(10000);
  }
}

std::vector<std::string> Journal(const TempRoot &root) { return root.Lines("/var/log/commands"); }

std::vector<std::string> JournalStarts(const TempRoot &root) {
  std::vector<std::string> starts;
  for (const std::string &line : Journal(root)) {
    if (!line.empty() && line.back() == '&') starts.push_back(line);
  }
  return starts;
}

int JournalCount(const TempRoot &root, const std::string &line) {
  int n = 0;
  for (const std::string &l : Journal(root)) n += l == line;
  return n;
}

void ResetMonitorState() {
  ResetProcessTable();
  ResetAlarmFlags();
  g_bAlarmFlag[ALARM_FLAG_FREE_MEMORY] = 0;
  if (!g_pProcessPIDMutex) g_pProcessPIDMutex = vz_mutex_create();
  vz_log_init("taskkeeper", 7);
  vz_log_reset_level(7);
}

pid_t SpawnStandin(const std::vector<std::string> &argv) {
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  ChildSpawn spawn;
  spawn.path = TK_STANDIN_PATH;
  spawn.argv = args.data();
  spawn.envp = environ;
  pid_t pid = -1;
  return SpawnChild(spawn, &pid) == 0 ? pid : -1;
}
