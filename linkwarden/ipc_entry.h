// ipc_handle: the daemon's receive handler on the IPC reader thread.
#ifndef LINKWARDEN_IPC_ENTRY_H
#define LINKWARDEN_IPC_ENTRY_H

#include "ipc.h"

// user is the CMessageHandle given to ipc_run. Answers log-level, system
// monitor and debug requests at once and queues everything else.
void ipc_handle(ipc_msg *msg, void *user);

// Bytes of data that a frame carries (0 to IPC_DATA_MAX).
int IpcDataLength(const ipc_msg *msg);

#endif
