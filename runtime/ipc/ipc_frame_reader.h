// One connection's frame: read it, close the connection, hand it over.
#ifndef RUNTIME_IPC_IPC_FRAME_READER_H
#define RUNTIME_IPC_IPC_FRAME_READER_H

#include "ipc.h"
#include "unique_fd.h"

// Seconds one receive may wait for a peer that sends nothing.
constexpr int kIpcRecvTimeoutSec = 1;

// Reads one frame from a connected socket and closes it before the frame is
// handled. A whole frame of 20 to 3092 bytes goes to cb (when set) and is
// freed after it returns. Returns 0 when handed over, -1 when dropped.
int ipc_read_frame(UniqueFd conn, ipc_callback cb, void *user);

#endif
