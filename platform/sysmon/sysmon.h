/* System monitor: each daemon registers its process and reports heartbeats
 * from its loops through a table of operations; every operation takes the
 * table first and returns 0. Usable from C and C++.
 *
 * Host builds with a device root write the last state to
 * $DEVICE_ROOT/var/run/sysmon/<pid>, at most once a second. */
#ifndef PLATFORM_SYSMON_SYSMON_H
#define PLATFORM_SYSMON_SYSMON_H

#ifdef __cplusplus
extern "C" {
#endif

/* Thread indexes that thread_heartbeat keeps apart (0 to 15). */
#define SYSMON_THREAD_MAX 16

typedef struct SysMonitorOps SysMonitorOps;
struct SysMonitorOps {
  /* The process's main thread id and its IPC id. */
  int (*register_process)(SysMonitorOps *table, int tid, int ipc_id);
  /* A heartbeat of the main loop, named by its function and line. */
  int (*heartbeat)(SysMonitorOps *table, const char *func, int line);
  /* A heartbeat of one of the process's threads. */
  int (*thread_heartbeat)(SysMonitorOps *table, int thread_index, const char *func, int line);
  /* The monitor's check of a named thread answered (e.g. "ipc"). */
  int (*check_thread)(SysMonitorOps *table, const char *name, const char *func, int line);
  /* The monitor asked for the process's state. */
  int (*request)(SysMonitorOps *table);
  /* A value the monitor set for the process. */
  int (*set_value)(SysMonitorOps *table, int value);
};

/* The process's table; never null. */
SysMonitorOps *vzsysmonitor_get(void);

#ifdef __cplusplus
}
#endif

#endif
