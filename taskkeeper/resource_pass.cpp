// Thread, descriptor and state checks of the running rows.
#include <cstdio>

#include "alarms.h"
#include "proc_files.h"
#include "process_table.h"
#include "supervision.h"

namespace {

constexpr uint32_t kSettleTicks = 10;
constexpr uint32_t kCountPeriod = 5;
constexpr int kMaxThreads = 50;
constexpr int kMaxOpenFds = 500;

// pid: the row's process id, read once for the whole check.
void CheckThreadsAndFds(const MonitorProcessInfo &row, int pid) {
  char text[ALARM_INFO_SIZE];
  int threads = GetProcessThreadCount(static_cast<unsigned>(pid));
  if (threads > kMaxThreads) {
    snprintf(text, sizeof text, "%s %d has %d subthread", row.szName, pid, threads);
    RaiseAlarmOnce(ALARM_FLAG_THREADS, MAINTENANCE_ALARM_THREADS, text);
  }
  int fds = CountOpenFds(static_cast<unsigned>(pid));
  if (fds > kMaxOpenFds) {
    snprintf(text, sizeof text, "%s %d open fd: %d ", row.szName, pid, fds);
    RaiseAlarmOnce(ALARM_FLAG_OPEN_FD, MAINTENANCE_ALARM_OPEN_FD, text);
  }
}

void CheckState(const MonitorProcessInfo &row, int pid) {
  char text[ALARM_INFO_SIZE];
  switch (GetProcessState(pid)) {
    case PROCESS_STATE_ZOMBIE:
      snprintf(text, sizeof text, "Process:%s pid:%d in zombie state !!!", row.szName, pid);
      break;
    case PROCESS_STATE_DISK_SLEEP:
      snprintf(text, sizeof text, "Process:%s pid:%d in disk sleep state !!!", row.szName, pid);
      break;
    default:
      return;
  }
  RaiseAlarmOnce(ALARM_FLAG_PROCESS_STATE, MAINTENANCE_ALARM_PROCESS_STATE, text);
}

}  // namespace

void ResourcePass(uint32_t count) {
  for (const MonitorProcessInfo &row : processList) {
    int pid = row.nPid;
    if (pid == 0 || count - row.nStartCount <= kSettleTicks) continue;
    if (count % kCountPeriod == 0) CheckThreadsAndFds(row, pid);
    if (count % 2 == 0) CheckState(row, pid);
  }
}
