// Writing one frame to a connected socket.
#ifndef RUNTIME_IPC_IPC_SENDER_H
#define RUNTIME_IPC_IPC_SENDER_H

// Writes len bytes in one send. A peer that went away is a failure, never a
// SIGPIPE. Returns 0 when all went out, else -1 (a short write sets EAGAIN).
int ipc_write_frame(int fd, const void *frame, int len);

#endif
