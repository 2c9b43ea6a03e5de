// The table of the device's supervised programs and the values that belong
// to it. Callers hold g_pProcessPIDMutex where the loop or the IPC handler
// says so.
#ifndef TASKKEEPER_PROCESS_TABLE_H
#define TASKKEEPER_PROCESS_TABLE_H

#include <stdint.h>

#include <atomic>

enum {
  MONITOR_PROCESS_ID_MEDIACORE = 0,
  MONITOR_PROCESS_ID_LINKWARDEN = 1,
  MONITOR_PROCESS_ID_LIGHTTPD = 2,
  MONITOR_PROCESS_ID_SIP = 3,
  MONITOR_PROCESS_ID_WEBGATE = 4,
  MONITOR_PROCESS_ID_PREFSD = 5,
  MONITOR_PROCESS_ID_RELAYAGENT = 6,
  MONITOR_PROCESS_ID_PANELAPP = 7,
  MONITOR_PROCESS_ID_BEACOND = 8,
  MONITOR_PROCESS_ID_SYSLOGD = 9,
  MONITOR_PROCESS_ID_REMOTE_SYSLOG = 10,
  MONITOR_PROCESS_ID_BENCHCHECK = 11,
  MONITOR_PROCESS_ID_KNX = 12,
  MONITOR_PROCESS_ID_TELNETD = 13,
  MONITOR_PROCESS_ID_MAX = 14
};

#define PROCESS_CMDLINE_SIZE 72
#define PROCESS_NAME_SIZE 32

// What a start sets (under the mutex, on either thread) and the loop's
// unlocked passes read is atomic; the sizes are those of plain fields.
typedef struct MonitorProcessInfo {
  char szCmdLine[PROCESS_CMDLINE_SIZE]; /* start command, ends in "&" */
  char szName[PROCESS_NAME_SIZE];
  std::atomic<uint32_t> nOriMem; /* baseline virtual size in KB, 0 = not measured */
  uint32_t nMemInc; /* allowed growth in KB */
  uint32_t nMemMin; /* floor in KB under which the baseline follows */
  std::atomic<int32_t> nPid; /* 0 = none; set under the mutex, read unlocked by the loop */
  std::atomic<uint32_t> nStartCount;
  std::atomic<uint8_t> bEnable; /* read unlocked by the loop while IPC sets it */
  uint8_t bCheckMem;
} MonitorProcessInfo;

extern MonitorProcessInfo processList[MONITOR_PROCESS_ID_MAX];
extern void *g_pProcessPIDMutex;
// Advanced by the loop, read by the IPC thread's starts.
extern std::atomic<uint32_t> g_nTickCount;
extern int g_bBeacondPresent;
// Set by the enable rule under the mutex, by the loop without it.
extern std::atomic<int> g_bRemoteSyslogKilled;

// The enable rule of a row (0 = not wanted).
int IsProcessEnabled(int index);

// Puts the table and its values back to their state at program start.
void ResetProcessTable(void);

// 1 when the row's index is a valid one.
inline bool IsProcessIndex(int index) { return index >= 0 && index < MONITOR_PROCESS_ID_MAX; }

#endif
