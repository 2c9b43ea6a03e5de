#include "ipc_handler.h"

#include <cstring>
#include <unistd.h>

#include "alarms.h"
#include "cfg.h"
#include "config_keys.h"
#include "proc_files.h"
#include "proc_scan.h"
#include "process_control.h"
#include "process_table.h"
#include "syslog_cmd.h"
#include "sysmon.h"
#include "taskkeeper_msg.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

constexpr useconds_t kSyslogRestartPauseUs = 5000000;
constexpr size_t kCmdLineSize = 128;
constexpr int kMacSize = 64;

// The running syslogd's command line: of the row's pid, or, when that shows
// none (not learnt yet, or ended), of the syslogd found in /proc.
void ReadSyslogdCmdLine(char *buf, size_t size) {
  ReadCmdLine(buf, size, static_cast<unsigned>(processList[MONITOR_PROCESS_ID_SYSLOGD].nPid), "");
  if (buf[0] != '\0') return;
  int pid = FindRowProcess(MONITOR_PROCESS_ID_SYSLOGD);
  if (pid != 0) ReadCmdLine(buf, size, static_cast<unsigned>(pid), "");
}

// Whether the running syslogd was started with row 9's command.
bool SyslogdMatchesRow() {
  const MonitorProcessInfo &row = processList[MONITOR_PROCESS_ID_SYSLOGD];
  char running[kCmdLineSize] = {};
  ReadSyslogdCmdLine(running, sizeof running);
  size_t len = strlen(running);
  return strnlen(row.szCmdLine, sizeof row.szCmdLine) == len + 1 &&
         strncmp(row.szCmdLine, running, len) == 0;
}

void OnSystemSectionChanged() {
  UpdateProcess(MONITOR_PROCESS_ID_PREFSD);
  UpdateProcess(MONITOR_PROCESS_ID_TELNETD);
  BuildSyslogCmd();
  if (!SyslogdMatchesRow()) {
    vz_system_ex("killall syslogd", 5, 3);
    vz_system_ex(processList[MONITOR_PROCESS_ID_SYSLOGD].szCmdLine, 5, 3);
    usleep(kSyslogRestartPauseUs);
  }
  UpdateProcess(MONITOR_PROCESS_ID_REMOTE_SYSLOG);
}

void OnConfigChanged(int section) {
  switch (section) {
    case CONFIG_SECTION_SIP: UpdateProcess(MONITOR_PROCESS_ID_SIP); break;
    case CONFIG_SECTION_WEB: UpdateProcess(MONITOR_PROCESS_ID_WEBGATE); break;
    case CONFIG_SECTION_SYSTEM: OnSystemSectionChanged(); break;
    default: break;
  }
}

void StartMacLog() {
  char mac[kMacSize] = {};
  cfg_get_string(CONFIG_SECTION_STATUS, STATUS_KEY_MAC, mac, sizeof mac, "");
  vz_log_mac_protoco_init(MAC_LOG_ETHERTYPE, mac, "eth0");
}

void Dispatch(const ipc_msg *msg) {
  SysMonitorOps *sysmon = vzsysmonitor_get();
  switch (msg->id) {
    case MSG_CONFIG_CHANGED: OnConfigChanged(msg->param1); break;
    case MSG_SET_LOG_LEVEL: vz_log_reset_level(msg->param1); break;
    case MSG_SET_BENCHCHECK_PID: SetBenchcheckPid(msg->param1); break;
    case MSG_RESET_ALARMS: ResetAlarmFlags(); break;
    case MSG_SYSMON_IPC_CHECK: sysmon->check_thread(sysmon, "ipc", "ipc_handle", 1212); break;
    case MSG_SYSMON_REQUEST: sysmon->request(sysmon); break;
    case MSG_SYSMON_SET: sysmon->set_value(sysmon, msg->param1); break;
    case MSG_SYSMON_MAC_LOG_INIT: StartMacLog(); break;
    default: break;
  }
}

}  // namespace

void SetBenchcheckPid(int pid) {
  vz_log_err("[%s %d]:SetBenchcheckPid(%d)", "SetBenchcheckPid", 533, pid);
  processList[MONITOR_PROCESS_ID_BENCHCHECK].nPid = pid;
}

void ipc_handle(ipc_msg *msg, void *user) {
  (void)user;
  if (!msg) return;
  vz_mutex_lock(g_pProcessPIDMutex);
  Dispatch(msg);
  vz_mutex_unlock(g_pProcessPIDMutex);
}
