#include "frame_listener.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "device_root.h"
#include "read_all.h"
#include "temp_root.h"

FrameListener::FrameListener(int ipc_id) {
  path_ = DevicePath(("/var/ipc/" + std::to_string(ipc_id)).c_str()).c_str();
  devroot_make_parents(path_.c_str());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
  unlink(addr.sun_path);
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
      listen(fd_, 64) != 0 || pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return;
  }
  thread_ = std::thread([this] { Run(); });
}

FrameListener::~FrameListener() {
  if (thread_.joinable()) {
    char c = 0;
    ssize_t n = write(stop_pipe_[1], &c, 1);
    (void)n;
    thread_.join();
  }
  if (fd_ >= 0) close(fd_);
  for (int fd : stop_pipe_) {
    if (fd >= 0) close(fd);
  }
  unlink(path_.c_str());
}

void FrameListener::Run() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    int conn = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    int header[5];
    Frame frame;
    if (ReadAll(conn, header, sizeof header) && header[0] >= 20 &&
        header[0] <= 20 + 3072) {
      frame = Frame{header[0], header[1], header[2], header[3], header[4], std::string()};
      frame.data.resize(static_cast<size_t>(header[0] - 20));
      if (frame.data.empty() || ReadAll(conn, &frame.data[0], frame.data.size())) {
        std::lock_guard<std::mutex> hold(lock_);
        frames_.push_back(frame);
      }
    }
    close(conn);
  }
}

std::vector<Frame> FrameListener::Frames() {
  std::lock_guard<std::mutex> hold(lock_);
  return frames_;
}

bool FrameListener::WaitFrames(size_t n, int timeout_ms) {
  return WaitFor([&] { return Frames().size() >= n; }, timeout_ms);
}
