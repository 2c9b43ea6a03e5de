#include "supervision.h"

#include <unistd.h>

#include "alarms.h"
#include "ipc.h"
#include "proc_scan.h"
#include "process_control.h"
#include "process_table.h"
#include "sysmon.h"
#include "vzlog.h"

namespace {

constexpr uint32_t kAlarmResetTicks = 300;

}  // namespace

// Stopped once each time it is switched off. A start that no scan has
// learnt yet is looked up first; a kill that fails is tried again next tick.
void StopRemoteSyslog(void) {
  const MonitorProcessInfo &row = processList[MONITOR_PROCESS_ID_REMOTE_SYSLOG];
  if (row.bEnable != 0 || g_bRemoteSyslogKilled != 0) return;
  // The pid stays: the existence pass then sees the process gone.
  int pid = row.nPid;
  if (pid == 0) pid = FindRowProcess(MONITOR_PROCESS_ID_REMOTE_SYSLOG);
  if (pid != 0) {
    vz_log_debug("[%s %d]:RetryKillProcess MONITOR_PROCESS_ID_REMOTE_SYSLOG", "main", 1898);
    if (RetryKillProcess(pid) != 0) return;
  }
  g_bRemoteSyslogKilled = 1;
}

void SupervisionTick(SupervisionState *state) {
  uint32_t count = g_nTickCount;
  ExistencePass(count);
  MemoryPass(count);
  SemaphoreWatchdog(count, state->TryLockCount);
  CheckFreeMemory(count);
  if (count % kAlarmResetTicks == 0) ResetAlarmFlags();
  ResourcePass(count);
  g_nTickCount++;
  StopRemoteSyslog();
  FactoryTimerTick(state);
}

void RunSupervisionLoop(SupervisionState *state) {
  SysMonitorOps *sysmon = vzsysmonitor_get();
  while (get_quitflag() == 0) {
    SupervisionTick(state);
    sleep(1);
    sysmon->heartbeat(sysmon, "main", 1937);
  }
}
