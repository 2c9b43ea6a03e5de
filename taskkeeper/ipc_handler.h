// Messages to the process monitor (IPC id 6), handled on the IPC reader thread.
#ifndef TASKKEEPER_IPC_HANDLER_H
#define TASKKEEPER_IPC_HANDLER_H

#include "ipc.h"

// Takes g_pProcessPIDMutex for the whole message.
void ipc_handle(ipc_msg *msg, void *user);
void SetBenchcheckPid(int pid);

#endif
