/*
 * Builds and splits raw frames, connects to IPC sockets directly and observes what a receiver got.
 * Collector gathers frames that a handler in this process is given, sharing them between threads
 * under a mutex. PeerProcess instead starts a child that appends its frames to a file, which is
 * read again and split on each query. Waits on the child or the log therefore recheck files, while
 * Collector wakes on a condition variable.
 */
#include "ipc_test_util.h"

#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "device_root.h"
#include "ipc_test_paths.h"

extern char **environ;

std::string MakeFrame(int len, int id, int from, int param1, int param2, const std::string &data) {
  // The words are in host byte order, and len is taken as given, so a test can build a frame whose
  // length disagrees with its data.
  int words[5] = {len, id, from, param1, param2};
  std::string out(reinterpret_cast<const char *>(words), sizeof words);
  return out + data;
}

std::vector<Frame> ParseFrames(const std::string &bytes) {
  std::vector<Frame> frames;
  size_t pos = 0;
  while (pos + IPC_HEADER_SIZE <= bytes.size()) {
    int words[5];
    memcpy(words, bytes.data() + pos, sizeof words);
    // A len below the header size would underflow the substr count, and 0 would never advance pos.
    // An incomplete tail is dropped: after a 25-byte frame, 10 more bytes still give one frame.
    if (words[0] < IPC_HEADER_SIZE || pos + static_cast<size_t>(words[0]) > bytes.size()) break;
    frames.push_back({words[0], words[1], words[2], words[3], words[4],
                      bytes.substr(pos + IPC_HEADER_SIZE, words[0] - IPC_HEADER_SIZE)});
    pos += static_cast<size_t>(words[0]);
  }
  return frames;
}

UniqueFd ConnectRaw(int id) {
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::string device_path = "/var/ipc/" + std::to_string(id);
  // A fatal ASSERT cannot be used in a function that returns a value, so after a failure the
  // caller still gets the descriptor.
  EXPECT_EQ(devroot_path(device_path.c_str(), addr.sun_path, sizeof addr.sun_path), 0);
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM, 0));
  EXPECT_EQ(connect(fd.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0)
      << strerror(errno);
  return fd;
}

void SendRaw(int id, const std::string &bytes) {
  UniqueFd fd = ConnectRaw(id);
  ASSERT_EQ(write(fd.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void Collector::Handle(ipc_msg *msg, void *user) {
  auto *self = static_cast<Collector *>(user);
  std::lock_guard<std::mutex> lock(self->mu_);
  // Copies the header too, so an entry compares directly with MakeFrame's result.
  self->frames_.emplace_back(reinterpret_cast<const char *>(msg), msg->len);
  self->cv_.notify_all();
}

std::vector<std::string> Collector::Frames() {
  std::lock_guard<std::mutex> lock(mu_);
  return frames_;
}

size_t Collector::Count() {
  std::lock_guard<std::mutex> lock(mu_);
  return frames_.size();
}

bool Collector::WaitCount(size_t n, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  // The predicate is tested before sleeping, so frames that came earlier count.
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return frames_.size() >= n; });
}

PeerProcess::PeerProcess(const TempRoot &root, const char *mode, int id) {
  std::string tag = std::string(mode) + "-" + std::to_string(id);
  std::string ready = root.path() + "/peer-" + tag + ".ready";
  record_ = root.path() + "/peer-" + tag + ".frames";
  std::string id_text = std::to_string(id);
  std::vector<const char *> args = {IPC_TEST_PEER_LAUNCHER IPC_TEST_PEER_PATH, mode, id_text.c_str(),
                                     ready.c_str(), record_.c_str(), nullptr};
  char **argv = const_cast<char **>(args.data());
  // posix_spawnp returns an error number and may leave the pid unspecified, hence the reset.
  if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  struct stat st;
  // The child creates this file only once it listens, so a test may send as soon as ok() holds.
  ready_ = pid_ > 0 && WaitFor([&] { return stat(ready.c_str(), &st) == 0; });
}

PeerProcess::~PeerProcess() {
  // kill with -1 would signal every process it may reach.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::vector<Frame> PeerProcess::Received() const {
  std::string bytes;
  int fd = open(record_.c_str(), O_RDONLY);
  if (fd < 0) return {};
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  close(fd);
  return ParseFrames(bytes);
}

bool PeerProcess::WaitFrames(size_t n, int timeout_ms) const {
  return WaitFor([&] { return Received().size() >= n; }, timeout_ms);
}

std::string LogText(const TempRoot &root) { return root.Read("/var/log/messages"); }

bool LogHas(const TempRoot &root, const std::string &text) {
  return LogText(root).find(text) != std::string::npos;
}

bool WaitLog(const TempRoot &root, const std::string &text, int timeout_ms) {
  return WaitFor([&] { return LogHas(root, text); }, timeout_ms);
}
