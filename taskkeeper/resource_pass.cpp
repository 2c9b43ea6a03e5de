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

void CheckThreadsAndFds(const MonitorProcessInfo &row) {
  char text[ALARM_INFO_SIZE];
  int threads = GetProcessThreadCount(static_cast<unsigned>(row.nPid));
  if (threads > kMaxThreads) {
    snprintf(text, sizeof text, "%s %d has %d subthread", row.szName, row.nPid, threads);
    RaiseAlarmOnce(ALARM_FLAG_THREADS, MAINTENANCE_ALARM_THREADS, text);
  }
  if (row.nPid == 0) return;
  int fds = CountOpenFds(static_cast<unsigned>(row.nPid));
  if (fds > kMaxOpenFds) {
    snprintf(text, sizeof text, "%s %d open fd: %d ", row.szName, row.nPid, fds);
    RaiseAlarmOnce(ALARM_FLAG_OPEN_FD, MAINTENANCE_ALARM_OPEN_FD, text);
  }
}

void CheckState(const MonitorProcessInfo &row) {
  char text[ALARM_INFO_SIZE];
  switch (GetProcessState(row.nPid)) {
    case PROCESS_STATE_ZOMBIE:
      snprintf(text, sizeof text, "Process:%s pid:%d in zombie state !!!", row.szName, row.nPid);
      break;
    case PROCESS_STATE_DISK_SLEEP:
      snprintf(text, sizeof text, "Process:%s pid:%d in disk sleep state !!!", row.szName,
               row.nPid);
      break;
    default:
      return;
  }
  RaiseAlarmOnce(ALARM_FLAG_PROCESS_STATE, MAINTENANCE_ALARM_PROCESS_STATE, text);
}

}  // namespace

void ResourcePass(uint32_t count) {
  for (const MonitorProcessInfo &row : processList) {
    if (row.nPid == 0 || count - row.nStartCount <= kSettleTicks) continue;
    if (count % kCountPeriod == 0) CheckThreadsAndFds(row);
    if (count % 2 == 0 && row.nPid != 0) CheckState(row);
  }
}
