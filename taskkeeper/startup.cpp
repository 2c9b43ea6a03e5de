#include "startup.h"

#include <cstdlib>
#include <unistd.h>

#include "cfg.h"
#include "config_keys.h"
#include "ipc.h"
#include "ipc_handler.h"
#include "proc_scan.h"
#include "process_control.h"
#include "process_table.h"
#include "syslog_cmd.h"
#include "sysmon.h"
#include "vzlib.h"
#include "vzlog.h"

int CreateProcessMutex(void) {
  g_pProcessPIDMutex = vz_mutex_create();
  if (g_pProcessPIDMutex) return 0;
  vz_log_crit("%s %d critical error g_pProcessPIDMutex=%p", "main", 1715, g_pProcessPIDMutex);
  return -1;
}

void RegisterWithSysmon(void) {
  SysMonitorOps *sysmon = vzsysmonitor_get();
  sysmon->register_process(sysmon, vz_thread_gettid(), IPC_ID_TASKKEEPER);
}

void StartIpc(void) {
  ipc_register(IPC_ID_TASKKEEPER);
  ipc_run(ipc_handle, nullptr);
}

int PrepareSupervision(SupervisionState *state) {
  state->TryLockCount = static_cast<uint8_t *>(calloc(SEM_KEY_COUNT, sizeof(uint8_t)));
  state->nFactoryTimer = FACTORY_TIMER_OFF;
  state->nStartUptime = 0;
  if (state->TryLockCount) return 0;
  sleep(5);
  vz_mutex_destory(g_pProcessPIDMutex);
  return -1;
}

void PrepareProcessTable(void) {
  for (int i = 0; i < MONITOR_PROCESS_ID_MAX; i++) {
    processList[i].bEnable = static_cast<uint8_t>(IsProcessEnabled(i));
  }
  BuildSyslogCmd();
  if (cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_BUSY_STATUS, 0) > 0) ScanProcessPids();
  UpdateProcess(MONITOR_PROCESS_ID_TELNETD);
}

void ArmFactoryTimer(SupervisionState *state) {
  state->nStartUptime = vz_get_uptime_seconds();
  if (cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_CHECK_FACTORY_STATUS, 0) != 0) {
    state->nFactoryTimer = 0;
  } else {
    vz_log_warn("--taskkeeper-------STATUS_KEY_CHECK_FACTORY_STATUS=0--");
    state->nFactoryTimer = FACTORY_TIMER_OFF;
  }
}

void EndSupervision(SupervisionState *state) {
  free(state->TryLockCount);
  state->TryLockCount = nullptr;
  vz_mutex_destory(g_pProcessPIDMutex);
}
