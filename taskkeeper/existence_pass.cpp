// Existence and restart of the table's programs, under g_pProcessPIDMutex.
#include <cstdio>

#include "alarms.h"
#include "proc_scan.h"
#include "process_control.h"
#include "process_table.h"
#include "supervision.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

constexpr uint32_t kRowTickDivider = 5;
constexpr uint32_t kAlarmAfterTicks = 10;

bool IsExaminedAt(int index, uint32_t count) {
  return index == MONITOR_PROCESS_ID_PANELAPP || count % kRowTickDivider == 0;
}

bool ProcessExists(int pid) {
  char path[32];
  snprintf(path, sizeof path, "/proc/%u/cmdline", static_cast<unsigned>(pid));
  return vz_file_exists(path) != 0;
}

void ReportLost(int index, uint32_t count) {
  MonitorProcessInfo &row = processList[index];
  if (count > kAlarmAfterTicks) {
    char text[ALARM_INFO_SIZE];
    snprintf(text, sizeof text, "process %s pid %d restart", row.szName, row.nPid.load());
    RaiseAlarmOnce(ALARM_FLAG_PROCESS_RESTART, MAINTENANCE_ALARM_PROCESS_RESTART, text);
  }
  vz_log_warn("Process %s not exists.", row.szName);
  ReportProcessLost(row.szName);
  row.nPid = 0;
}

// Rows with a pid whose process is gone, reported before a scan forgets them.
void CheckExistence(uint32_t count, bool examined_only) {
  for (int i = 0; i < MONITOR_PROCESS_ID_MAX; i++) {
    if (IsExaminedAt(i, count) != examined_only) continue;
    if (processList[i].nPid != 0 && !ProcessExists(processList[i].nPid)) ReportLost(i, count);
  }
}

bool WantsProcess(int index, uint32_t count) {
  const MonitorProcessInfo &row = processList[index];
  return IsExaminedAt(index, count) && row.nPid == 0 && row.bEnable != 0;
}

bool IsStartedHere(int index, uint32_t count) {
  if (index == MONITOR_PROCESS_ID_WEBGATE) return false;  // started by its config message only
  return !(index == MONITOR_PROCESS_ID_SYSLOGD && count == 0);
}

}  // namespace

void ExistencePass(uint32_t count) {
  vz_mutex_lock(g_pProcessPIDMutex);
  // Every loss is reported before a scan could forget the lost pid.
  CheckExistence(count, true);
  bool wanted = false;
  for (int i = 0; i < MONITOR_PROCESS_ID_MAX; i++) wanted = wanted || WantsProcess(i, count);
  if (wanted && count != 0) {
    CheckExistence(count, false);
    ScanProcessPids();
  }
  bool start_called = false;
  bool started[MONITOR_PROCESS_ID_MAX] = {};
  for (int i = 0; i < MONITOR_PROCESS_ID_MAX; i++) {
    if (!WantsProcess(i, count) || !IsStartedHere(i, count)) continue;
    processList[i].nPid = 0;
    start_called = true;
    started[i] = TryStartProcess(i);
  }
  if (start_called) {
    ScanProcessPids();
    LearnStartedPids(started);
  }
  vz_mutex_unlock(g_pProcessPIDMutex);
}
