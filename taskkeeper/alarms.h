// Maintenance alarms to relayagent and the reports to panelapp.
#ifndef TASKKEEPER_ALARMS_H
#define TASKKEEPER_ALARMS_H

#include <stdint.h>

#include <atomic>

#define MAINTENANCE_ALARM_PROCESS_RESTART 401
#define MAINTENANCE_ALARM_OPEN_FD 403
#define MAINTENANCE_ALARM_THREADS 406
#define MAINTENANCE_ALARM_PROCESS_STATE 407

// Once-flags (indexes of g_bAlarmFlag).
#define ALARM_FLAG_PROCESS_RESTART 0
#define ALARM_FLAG_FREE_MEMORY 1
#define ALARM_FLAG_OPEN_FD 2
#define ALARM_FLAG_THREADS 5
#define ALARM_FLAG_PROCESS_STATE 6
#define ALARM_FLAG_COUNT 7

#define ALARM_INFO_SIZE 512

// The record sent with MSG_TK2RELAY_MAINTENANCE_ALARM: 660 bytes,
// little-endian integers, texts NUL-filled to their field's end.
typedef struct MaintenanceAlarm {
  int32_t nCode;
  int32_t nLevel;
  char szTimeStamp[64];
  char szTraceID[12];
  char szModule[64];
  char szInfo[ALARM_INFO_SIZE];
} MaintenanceAlarm;

static_assert(sizeof(MaintenanceAlarm) == 660, "MaintenanceAlarm is 660 bytes");

// Written by the loop, cleared from either thread.
extern std::atomic<int32_t> g_bAlarmFlag[ALARM_FLAG_COUNT];

int OnReportMaintenanceAlarm(int code, int level, const char *text);
void ResetAlarmFlags(void);

// Raises the alarm when its once-flag is clear, then sets the flag.
void RaiseAlarmOnce(int flag, int code, const char *text);

// MSG_TK2P_PROCESS_LOST for the rows panelapp cares about.
void ReportProcessLost(const char *name);
// MSG_TK2P_SEM_BLOCKED for a semaphore key found held.
void ReportSemBlocked(int key);

#endif
