// The reader thread: the waiting connections are read side by side, so no
// silent or slow peer holds up another's frame; the handler runs on this
// thread, one whole frame at a time.
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ipc_frame_reader.h"
#include "ipc_state.h"
#include "vzlog.h"

namespace {

// Connections read at once; further senders wait in the listen backlog.
constexpr size_t kMaxPending = 128;

int MillisecondsUntil(IpcClock::time_point when, IpcClock::time_point now) {
  if (when <= now) return 0;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - now).count();
  return static_cast<int>(ms) + 1;  // wake after the deadline, not just before it
}

class ReaderLoop {
 public:
  explicit ReaderLoop(int listen_fd) : listen_fd_(listen_fd) {
    pending_.reserve(kMaxPending);
    polled_.reserve(kMaxPending + 1);
  }

  // One wait for the listening socket and the pending connections, then
  // what became ready, in the order the connections were taken.
  void RunOnce(bool accepting) {
    int timeout = Prepare(accepting);
    if (PollCancellable(timeout) < 0) return;
    IpcClock::time_point now = IpcClock::now();
    size_t kept = 0;
    for (size_t i = 0; i < pending_.size(); i++) {
      IpcFrameReader &reader = pending_[i];
      IpcFrameReader::Step step = IpcFrameReader::Step::kWaiting;
      if (polled_[i + 1].revents != 0 || reader.deadline() <= now) step = reader.Receive(now);
      if (step == IpcFrameReader::Step::kWaiting && reader.deadline() <= now) step = reader.Expire();
      if (step == IpcFrameReader::Step::kWhole) now = Hand(reader);
      if (step == IpcFrameReader::Step::kWaiting) {
        if (kept != i) pending_[kept] = std::move(reader);
        kept++;
      }
    }
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(kept), pending_.end());
    if ((polled_[0].revents & POLLIN) != 0) AcceptAll();
  }

  bool Pending() const { return !pending_.empty(); }

 private:
  // Fills the poll set; returns the time-out up to the nearest deadline.
  int Prepare(bool accepting) {
    polled_.clear();
    short listen_events = accepting && pending_.size() < kMaxPending ? POLLIN : 0;
    polled_.push_back({listen_fd_, listen_events, 0});
    int timeout = -1;
    IpcClock::time_point now = IpcClock::now();
    for (const IpcFrameReader &reader : pending_) {
      polled_.push_back({reader.fd(), POLLIN, 0});
      int ms = MillisecondsUntil(reader.deadline(), now);
      if (timeout < 0 || ms < timeout) timeout = ms;
    }
    return timeout;
  }

  // ipc_unregister cancels the reader only while it waits here, so a
  // handler is never cut off halfway (holding a lock or a descriptor).
  int PollCancellable(int timeout) {
    int old;
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &old);
    int n = poll(polled_.data(), polled_.size(), timeout);
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old);
    return n;
  }

  // Takes the connections waiting in the backlog; a sender writes its frame
  // right after connecting, so it is usually whole at once.
  void AcceptAll() {
    while (pending_.size() < kMaxPending) {
      UniqueFd conn(accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
      if (!conn.ok()) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          vz_log_err("accept failed: %s", strerror(errno));
        }
        return;
      }
      IpcClock::time_point now = IpcClock::now();
      IpcFrameReader reader(std::move(conn), now);
      IpcFrameReader::Step step = reader.Receive(now);
      if (step == IpcFrameReader::Step::kWhole) Hand(reader);
      if (step == IpcFrameReader::Step::kWaiting) pending_.push_back(std::move(reader));
    }
  }

  // Runs the handler on the whole frame; returns the time after it.
  IpcClock::time_point Hand(IpcFrameReader &reader) {
    IpcFramePtr msg = reader.TakeFrame();
    IpcState &state = ipc_state();
    pthread_mutex_lock(&state.mHandler);
    ipc_callback cb = state.pfnCallback.load();
    if (cb) cb(msg.get(), state.pUser.load());
    pthread_mutex_unlock(&state.mHandler);
    return IpcClock::now();
  }

  int listen_fd_;
  std::vector<IpcFrameReader> pending_;
  std::vector<pollfd> polled_;  // [0] the listening socket, then pending_
};

}  // namespace

extern "C" void *IPCread_thread(void *arg) {
  int old;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old);
  int listen_fd = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  vz_log_debug("This is ipc thread, thread id is %u, gettid()=%d\n",
               static_cast<unsigned>(pthread_self()),
               static_cast<int>(syscall(SYS_gettid)));
  IpcState &state = ipc_state();
  {
    pthread_setname_np(pthread_self(), "IPCread_thread");
    // The quit flag is tested only after a wait for connections ended; the
    // frames begun by then are still read (or dropped at their deadline).
    ReaderLoop loop(listen_fd);
    do {
      loop.RunOnce(true);
    } while (get_quitflag() == 0);
    while (loop.Pending()) loop.RunOnce(false);
  }
  if (state.bReaderLive.exchange(false)) pthread_detach(pthread_self());
  return nullptr;
}
