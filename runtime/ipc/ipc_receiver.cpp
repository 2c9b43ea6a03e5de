// Making the process a receiver: the listening socket and its reader thread.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device_root.h"
#include "ipc_address.h"
#include "ipc_state.h"
#include "unique_fd.h"
#include "vzlog.h"

namespace {

constexpr int kListenBacklog = 64;

int Bind(int fd, const sockaddr_un &addr) {
  return bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
}

// Binds, creating the socket folder once when the first bind fails.
int BindWithFolder(int fd, const sockaddr_un &addr) {
  if (Bind(fd, addr) == 0) return 0;
  devroot_make_parents(DevicePath("/var/ipc/"));
  return Bind(fd, addr);
}

void StartReader(IpcState &state) {
  void *arg = reinterpret_cast<void *>(static_cast<intptr_t>(state.iListenFd));
  state.bReaderLive.store(true);
  int rc = pthread_create(&state.tReader, nullptr, IPCread_thread, arg);
  if (rc != 0) {
    state.bReaderLive.store(false);
    vz_log_err("pthread_create failed: %s", strerror(rc));
    return;
  }
  vz_log_debug("ipc create thread sucess\n");
}

}  // namespace

extern "C" {

int ipc_run(ipc_callback cb, void *user) {
  IpcState &state = ipc_state();
  int id = state.iOwnId.load();
  if (id <= 0) {
    vz_log_err("registe ipc failed");
    return -1;
  }
  if (!cb) return -1;
  state.pfnCallback.store(cb);
  state.pUser.store(user);

  // Non-blocking: the reader takes connections only when poll saw them.
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.ok()) {
    vz_log_err("create socket failed: %s", strerror(errno));
    return -1;
  }
  sockaddr_un addr;
  if (ipc_make_address(id, &addr) != 0) {
    vz_log_err("bind failed: %s", strerror(errno));
    return -1;
  }
  unlink(addr.sun_path);  // left by an earlier run
  if (BindWithFolder(fd.get(), addr) != 0) {
    int saved = errno;
    fd.reset();
    unlink(addr.sun_path);
    vz_log_err("bind failed: %s", strerror(saved));
    return -1;
  }
  if (listen(fd.get(), kListenBacklog) != 0) {
    int saved = errno;
    fd.reset();
    unlink(addr.sun_path);
    vz_log_err("listen failed: %s", strerror(saved));
    return -1;
  }
  // Programs of every user may connect.
  chmod(addr.sun_path, 0777);

  state.iListenFd = fd.release();
  StartReader(state);
  return 0;
}

int ipc_unregister(void) {
  IpcState &state = ipc_state();
  // The cancelled reader ends at its next wait for a connection; nobody joins it.
  bool from_reader = false;
  if (state.bReaderLive.exchange(false)) {
    from_reader = pthread_equal(state.tReader, pthread_self());
    pthread_cancel(state.tReader);
    pthread_detach(state.tReader);
  }
  vz_log_debug("leave thread\n");
  state.pfnCallback.store(nullptr);
  // A handler still running on the reader ends before the caller may free
  // what the user pointer holds (unless this is that handler).
  if (!from_reader) {
    pthread_mutex_lock(&state.mHandler);
    pthread_mutex_unlock(&state.mHandler);
  }
  state.pUser.store(nullptr);
  state.iOwnId.store(0);
  if (state.iListenFd >= 0) {
    close(state.iListenFd);
    state.iListenFd = -1;
  }
  return 0;
}

}  // extern "C"
