#include "alarms.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "ipc.h"
#include "taskkeeper_msg.h"
#include "vzlib.h"
#include "vzlog.h"

std::atomic<int32_t> g_bAlarmFlag[ALARM_FLAG_COUNT] = {};

namespace {

const char *const kLostReportedNames[] = {"panelapp", "linkwarden", "sip -a 0", "mediacore"};

}  // namespace

int OnReportMaintenanceAlarm(int code, int level, const char *text) {
  MaintenanceAlarm alarm;
  memset(&alarm, 0, sizeof alarm);
  alarm.nCode = code;
  alarm.nLevel = level;
  vz_strcpy_s(alarm.szModule, sizeof alarm.szModule, "TASKKEEPER");
  vz_strcpy_s(alarm.szInfo, sizeof alarm.szInfo, text ? text : "");
  time_t t = time(nullptr);
  snprintf(alarm.szTimeStamp, sizeof alarm.szTimeStamp, "%ld", static_cast<long>(t));
  vz_srand(static_cast<unsigned>(t));
  snprintf(alarm.szTraceID, sizeof alarm.szTraceID, "%010d", vz_rand());

  const char *func = "OnReportMaintenanceAlarm";
  vz_log_err("[%s %d]:MaintenaceAlarm nCode(%d)", func, 519, alarm.nCode);
  vz_log_err("[%s %d]:MaintenaceAlarm nLevel(%d)", func, 520, alarm.nLevel);
  vz_log_err("[%s %d]:MaintenaceAlarm szTimeStamp(%s)", func, 521, alarm.szTimeStamp);
  vz_log_err("[%s %d]:MaintenaceAlarm szTraceID(%s)", func, 522, alarm.szTraceID);
  vz_log_err("[%s %d]:MaintenaceAlarm szModule(%s)", func, 523, alarm.szModule);
  vz_log_err("[%s %d]:MaintenaceAlarm szInfo(%s)", func, 524, alarm.szInfo);

  ipc_send(IPC_ID_RELAYAGENT, MSG_TK2RELAY_MAINTENANCE_ALARM, 0, 0, &alarm, sizeof alarm);
  return 0;
}

void ResetAlarmFlags(void) {
  for (std::atomic<int32_t> &flag : g_bAlarmFlag) flag = 0;
}

void RaiseAlarmOnce(int flag, int code, const char *text) {
  if (g_bAlarmFlag[flag] != 0) return;
  OnReportMaintenanceAlarm(code, 1, text);
  g_bAlarmFlag[flag] = 1;
}

void ReportProcessLost(const char *name) {
  for (const char *reported : kLostReportedNames) {
    if (strcmp(name, reported) == 0) {
      ipc_send(IPC_ID_PANELAPP, MSG_TK2P_PROCESS_LOST, 0, 0, name,
               static_cast<int>(strlen(name) + 1));
      return;
    }
  }
}

void ReportSemBlocked(int key) { ipc_send(IPC_ID_PANELAPP, MSG_TK2P_SEM_BLOCKED, key, 0, nullptr, 0); }
