// The reader thread: one connection at a time, one frame per connection.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "ipc_frame_reader.h"
#include "ipc_state.h"
#include "vzlog.h"

namespace {

// ipc_unregister cancels the reader only while it waits for a connection, so
// a handler is never cut off halfway (holding a lock or a descriptor).
int AcceptCancellable(int listen_fd) {
  int old;
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &old);
  int fd = accept(listen_fd, nullptr, nullptr);
  int saved = errno;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old);
  errno = saved;
  return fd;
}

}  // namespace

extern "C" void *IPCread_thread(void *arg) {
  int old;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old);
  int listen_fd = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  vz_log_debug("This is ipc thread, thread id is %u, gettid()=%d\n",
               static_cast<unsigned>(pthread_self()),
               static_cast<int>(syscall(SYS_gettid)));
  pthread_setname_np(pthread_self(), "IPCread_thread");

  IpcState &state = ipc_state();
  while (get_quitflag() == 0) {
    UniqueFd conn(AcceptCancellable(listen_fd));
    if (!conn.ok()) {
      vz_log_err("accept failed: %s", strerror(errno));
      continue;
    }
    ipc_read_frame(std::move(conn), state.pfnCallback.load(), state.pUser.load());
  }
  if (state.bReaderLive.exchange(false)) pthread_detach(pthread_self());
  return nullptr;
}
