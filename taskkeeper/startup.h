// The steps of the monitor's start-up that are more than one call.
#ifndef TASKKEEPER_STARTUP_H
#define TASKKEEPER_STARTUP_H

#include "supervision.h"

// The process-table mutex; 0, or -1 (logged) when none could be made.
int CreateProcessMutex(void);
void RegisterWithSysmon(void);
// IPC id 6 and the reader with ipc_handle.
void StartIpc(void);
// TryLockCount and the factory timer; 0, or -1 when out of memory.
int PrepareSupervision(SupervisionState *state);
// Enable rules, the syslogd command, adoption while busy, telnetd.
void PrepareProcessTable(void);
// The factory window from 29/150.
void ArmFactoryTimer(SupervisionState *state);
// Frees what PrepareSupervision took and the mutex.
void EndSupervision(SupervisionState *state);

#endif
