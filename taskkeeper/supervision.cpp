#include "supervision.h"

#include <unistd.h>

#include "alarms.h"
#include "ipc.h"
#include "process_control.h"
#include "process_table.h"
#include "sysmon.h"
#include "vzlog.h"

namespace {

constexpr uint32_t kAlarmResetTicks = 300;

}  // namespace

void StopRemoteSyslog(void) {
  if (processList[MONITOR_PROCESS_ID_REMOTE_SYSLOG].bEnable != 0 || g_bRemoteSyslogKilled != 0) return;
  vz_log_debug("[%s %d]:RetryKillProcess MONITOR_PROCESS_ID_REMOTE_SYSLOG", "main", 1898);
  // The pid stays: the existence pass then sees the process gone.
  RetryKillProcess(processList[MONITOR_PROCESS_ID_REMOTE_SYSLOG].nPid);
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
