#include "ipc_frame_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/time.h>

#include "vzlog.h"

namespace {

// Receives from one connection. The first receives do not wait: a sender
// writes its frame right after connecting, so it is usually there already;
// only a peer that is late gets the receive time-out set on its socket.
class FrameSource {
 public:
  explicit FrameSource(int fd) : fd_(fd) {}

  // Receives until buf holds `want` bytes, the peer closed, or a receive
  // failed or timed out. Returns the bytes held; last_ is the last result.
  size_t FillTo(char *buf, size_t have, size_t want, size_t room) {
    while (have < want) {
      ssize_t n = Receive(buf + have, room - have);
      last_ = n;
      if (n <= 0) break;
      have += static_cast<size_t>(n);
    }
    return have;
  }

  // What the log lines report: the bytes got, else the failed receive's result.
  int Reported(size_t got) const { return got > 0 ? static_cast<int>(got) : static_cast<int>(last_); }

 private:
  ssize_t Receive(char *p, size_t n) {
    for (;;) {
      ssize_t r = recv(fd_, p, n, waits_ ? 0 : MSG_DONTWAIT);
      if (r >= 0) return r;
      if (errno == EINTR) continue;
      if (!waits_ && (errno == EAGAIN || errno == EWOULDBLOCK) && ArmTimeout()) continue;
      return -1;
    }
  }

  bool ArmTimeout() {
    struct timeval tv = {kIpcRecvTimeoutSec, 0};
    waits_ = setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
    return waits_;
  }

  int fd_;
  bool waits_ = false;
  ssize_t last_ = 0;
};

struct FreeDeleter {
  void operator()(void *p) const { free(p); }
};

}  // namespace

int ipc_read_frame(UniqueFd conn, ipc_callback cb, void *user) {
  // One frame per connection: what the peer sends beyond it is never read.
  char buf[IPC_FRAME_MAX];
  FrameSource source(conn.get());
  size_t got = source.FillTo(buf, 0, sizeof(int), sizeof buf);
  if (got < sizeof(int)) {
    vz_log_err("read len failed: read_len = %d", source.Reported(got));
    return -1;
  }
  int msg_len;
  memcpy(&msg_len, buf, sizeof msg_len);
  // Frames shorter than the header would leave fields unset for the handler.
  if (msg_len < IPC_HEADER_SIZE || msg_len > IPC_FRAME_MAX) {
    vz_log_err("msg len failed: msg_len = %d", msg_len);
    return -1;
  }
  size_t frame_len = static_cast<size_t>(msg_len);
  got = source.FillTo(buf, got, frame_len, frame_len);
  conn.reset();
  size_t body = (got < frame_len ? got : frame_len) - sizeof(int);
  if (body != frame_len - sizeof(int)) {
    vz_log_err("msg_len != read_len: msg_len = %d, read_len = %d", msg_len - 4,
               source.Reported(body));
    return -1;
  }
  std::unique_ptr<ipc_msg, FreeDeleter> msg(static_cast<ipc_msg *>(malloc(frame_len)));
  if (!msg) {
    vz_log_err("mem msg buffer failed.");
    return -1;
  }
  memcpy(msg.get(), buf, frame_len);
  if (cb) cb(msg.get(), user);
  return 0;
}
