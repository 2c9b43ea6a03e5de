// Process-wide state of the IPC library, shared by its source files.
#ifndef RUNTIME_IPC_IPC_STATE_H
#define RUNTIME_IPC_IPC_STATE_H

#include <atomic>
#include <pthread.h>

#include "ipc.h"

struct IpcState {
  std::atomic<int> iOwnId{0};
  std::atomic<int> iQuitFlag{0};
  std::atomic<ipc_callback> pfnCallback{nullptr};
  std::atomic<void *> pUser{nullptr};
  int iListenFd = -1;
  pthread_t tReader{};
  // Set by ipc_run once the reader runs; whoever clears it first (the reader
  // leaving on the quit flag, or ipc_unregister) detaches the thread.
  std::atomic<bool> bReaderLive{false};
  // Held by the reader while a handler runs, so that ipc_unregister can wait
  // for it: after it returns, no handler uses the user pointer.
  pthread_mutex_t mHandler = PTHREAD_MUTEX_INITIALIZER;
};

IpcState &ipc_state();

#endif
