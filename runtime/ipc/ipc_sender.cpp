// Sending: one connection and one frame per message, no reply.
#include "ipc_sender.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "ipc_address.h"
#include "ipc_state.h"
#include "unique_fd.h"
#include "vzlog.h"

int ipc_write_frame(int fd, const void *frame, int len) {
  ssize_t n;
  do {
    n = send(fd, frame, static_cast<size_t>(len), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n == len) return 0;
  if (n >= 0) errno = EAGAIN;  // the rest would have had to wait
  return -1;
}

static_assert(sizeof(ipc_msg) == IPC_HEADER_SIZE, "frame header is five 32-bit words");

namespace {

int Connect(int fd, int to) {
  sockaddr_un addr;
  if (ipc_make_address(to, &addr) != 0) return -1;
  return connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
}

}  // namespace

extern "C" {

int ipc_send(int to, int id, int param1, int param2, const void *data, int len) {
  if (len > IPC_DATA_MAX) {
    vz_log_err("data len %d is larger than %d\n", len, IPC_DATA_MAX);
    return 1;
  }
  int from = ipc_state().iOwnId.load(std::memory_order_relaxed);
  if (from <= 0) return -1;

  int data_len = data && len > 0 ? len : 0;
  ipc_msg hdr;
  hdr.len = IPC_HEADER_SIZE + data_len;
  hdr.id = id;
  hdr.from = from;
  hdr.param1 = param1;
  hdr.param2 = param2;
  // As long as the frame that is sent.
  std::unique_ptr<char[]> frame(new (std::nothrow) char[hdr.len]);
  if (!frame) return -1;
  memcpy(frame.get(), &hdr, IPC_HEADER_SIZE);
  if (data_len > 0) memcpy(frame.get() + IPC_HEADER_SIZE, data, static_cast<size_t>(data_len));

  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.ok()) {
    vz_log_err("socket failed: %s", strerror(errno));
    return -1;
  }
  // A full backlog fails the connect at once instead of stalling the caller.
  int on = 1;
  if (ioctl(fd.get(), FIONBIO, &on) != 0) {
    vz_log_err("ioctl failed: %s", strerror(errno));
    return -1;
  }
  // No socket, no reader or a full backlog: the message is lost.
  if (Connect(fd.get(), to) != 0) return -1;
  if (ipc_write_frame(fd.get(), frame.get(), hdr.len) != 0) {
    vz_log_err("write failed: %s\n", strerror(errno));
    return -1;
  }
  return 0;
}

int ipc_broadcast(int id, int param1, int param2, const void *data, int len) {
  for (int to = 1; to < IPC_BROADCAST_END; to++) ipc_send(to, id, param1, param2, data, len);
  return 0;
}

}  // extern "C"
