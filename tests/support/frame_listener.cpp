#include "frame_listener.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "device_root.h"
#include "read_all.h"
#include "temp_root.h"

namespace {

// Sent to our own socket: once it is back, every frame sent before it has
// been read, since connections are taken in order.
constexpr int kMarkerMsg = 0x7E0001;  // from 0, which no libipc sender uses
constexpr int kMarkerWaitMs = 5000;
constexpr int kHeaderSize = 20;
constexpr int kDataMax = 3072;

sockaddr_un Address(const std::string &path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  return addr;
}

}  // namespace

FrameListener::FrameListener(int ipc_id) {
  path_ = DevicePath(("/var/ipc/" + std::to_string(ipc_id)).c_str()).c_str();
  devroot_make_parents(path_.c_str());
  sockaddr_un addr = Address(path_);
  unlink(addr.sun_path);
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  int stop[2];
  if (!fd.ok() || bind(fd.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
      listen(fd.get(), 64) != 0 || pipe2(stop, O_CLOEXEC) != 0) {
    return;
  }
  stop_read_.reset(stop[0]);
  stop_write_.reset(stop[1]);
  listen_fd_ = std::move(fd);
  thread_ = std::thread([this] { Run(); });
}

FrameListener::~FrameListener() {
  if (thread_.joinable()) {
    char c = 0;
    ssize_t n = write(stop_write_.get(), &c, 1);
    (void)n;
    thread_.join();
  }
  unlink(path_.c_str());
}

void FrameListener::Run() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_.get(), POLLIN, 0}, {stop_read_.get(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    UniqueFd conn(accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (conn.ok()) Receive(conn.get());
  }
}

void FrameListener::Receive(int conn) {
  int header[5];
  if (!ReadAll(conn, header, sizeof header) || header[0] < kHeaderSize ||
      header[0] > kHeaderSize + kDataMax) {
    return;
  }
  Frame frame{header[0], header[1], header[2], header[3], header[4], std::string()};
  frame.data.resize(static_cast<size_t>(header[0] - kHeaderSize));
  if (!frame.data.empty() && !ReadAll(conn, &frame.data[0], frame.data.size())) return;
  std::lock_guard<std::mutex> hold(lock_);
  if (frame.id == kMarkerMsg && frame.from == 0) {
    markers_back_ = frame.param1;
    marker_back_.notify_all();
    return;
  }
  frames_.push_back(frame);
}

// A blocking connect: a full backlog waits for the reader instead of losing
// the marker.
bool FrameListener::SendMarker(int seq) const {
  sockaddr_un addr = Address(path_);
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.ok() || connect(fd.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    return false;
  }
  const int header[5] = {kHeaderSize, kMarkerMsg, 0, seq, 0};
  return send(fd.get(), header, sizeof header, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof header);
}

std::vector<Frame> FrameListener::Frames() {
  std::unique_lock<std::mutex> hold(lock_);
  if (!ok()) return frames_;
  int seq = ++markers_sent_;
  hold.unlock();
  bool sent = SendMarker(seq);
  hold.lock();
  if (sent) {
    marker_back_.wait_for(hold, std::chrono::milliseconds(kMarkerWaitMs),
                          [&] { return markers_back_ >= seq; });
  }
  return frames_;
}

void FrameListener::Clear() {
  Frames();
  std::lock_guard<std::mutex> hold(lock_);
  frames_.clear();
}

bool FrameListener::WaitFrames(size_t n, int timeout_ms) {
  return WaitFor(
      [&] {
        std::lock_guard<std::mutex> hold(lock_);
        return frames_.size() >= n;
      },
      timeout_ms);
}
