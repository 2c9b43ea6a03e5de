#include "proc_scan.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#include "proc_files.h"
#include "process_table.h"
#include "vzlog.h"

namespace {

constexpr const char *kSyslogdCommand = "syslogd -S -O /tmp/Messages -s 200 -b5";
constexpr size_t kCmdLineSize = 128;
constexpr useconds_t kStartScanPauseUs = 5000;
constexpr std::chrono::milliseconds kStartScanLimit(200);

// The row's command without its final character, the "&".
bool IsRowCommand(const MonitorProcessInfo &row, const char *cmdline) {
  size_t len = strnlen(row.szCmdLine, sizeof row.szCmdLine);
  return len > 0 && strlen(cmdline) == len - 1 && strncmp(row.szCmdLine, cmdline, len - 1) == 0;
}

// syslogd is known by its fixed command, whatever options follow.
bool IsSyslogdCommand(const char *cmdline) { return strstr(cmdline, kSyslogdCommand) != nullptr; }

// Names of pids: first character '0' or above, second '9' or below.
bool LooksLikePid(const char *name) { return name[0] >= '0' && name[1] <= '9'; }

// Calls visit(pid, printable command line) for each process listed in dir
// until visit returns false, then closes dir.
template <typename Visit>
void VisitProcesses(DIR *dir, Visit visit) {
  while (const dirent *e = readdir(dir)) {
    if (!LooksLikePid(e->d_name)) continue;
    int pid = atoi(e->d_name);
    if (pid == 0) continue;
    char cmdline[kCmdLineSize] = {};
    ReadCmdLine(cmdline, sizeof cmdline, static_cast<unsigned>(pid), "");
    if (cmdline[0] && !visit(pid, cmdline)) break;
  }
  closedir(dir);
}

}  // namespace

int MatchProcessRow(const char *cmdline) {
  if (IsSyslogdCommand(cmdline)) return MONITOR_PROCESS_ID_SYSLOGD;
  for (int i = 0; i < MONITOR_PROCESS_ID_MAX; i++) {
    if (processList[i].nPid == 0 && IsRowCommand(processList[i], cmdline)) return i;
  }
  return -1;
}

namespace {

// The working directory stays: programs started later inherit it.
void Scan(bool log_syslogd) {
  DIR *dir = opendir("/proc");
  if (!dir) {
    vz_log_err("cannot open /proc.");
    return;
  }
  for (MonitorProcessInfo &row : processList) row.nPid = 0;
  VisitProcesses(dir, [log_syslogd](int pid, const char *cmdline) {
    int row = MatchProcessRow(cmdline);
    if (row < 0) return true;
    processList[row].nPid = pid;
    if (row == MONITOR_PROCESS_ID_SYSLOGD && log_syslogd) {
      vz_log_info("Find process %s running at pid %d filebuf(%s)", processList[row].szName, pid,
                  cmdline);
    }
    return true;
  });
}

bool AllKnown(const bool started[]) {
  for (int i = 0; i < MONITOR_PROCESS_ID_MAX; i++) {
    if (started[i] && processList[i].nPid == 0) return false;
  }
  return true;
}

}  // namespace

void ScanProcessPids(void) { Scan(true); }

// A shell's child still inside execve() has an empty command line, so the
// scan right after a start can miss it. Repeats log syslogd only when it is
// found anew.
void LearnStartedPids(const bool started[]) {
  auto deadline = std::chrono::steady_clock::now() + kStartScanLimit;
  while (!AllKnown(started) && std::chrono::steady_clock::now() < deadline) {
    usleep(kStartScanPauseUs);
    Scan(processList[MONITOR_PROCESS_ID_SYSLOGD].nPid == 0);
  }
}

// Any syslogd with the fixed command, the last one listed; for the other
// rows the first with exactly the row's command.
int FindRowProcess(int index) {
  DIR *dir = IsProcessIndex(index) ? opendir("/proc") : nullptr;
  if (!dir) return 0;
  int found = 0;
  bool syslogd = index == MONITOR_PROCESS_ID_SYSLOGD;
  VisitProcesses(dir, [index, syslogd, &found](int pid, const char *cmdline) {
    if (syslogd ? IsSyslogdCommand(cmdline) : IsRowCommand(processList[index], cmdline)) found = pid;
    return syslogd || found == 0;
  });
  return found;
}
