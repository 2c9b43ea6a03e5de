// Helpers for the IPC tests: frames, raw sockets, peer processes, log lines.
#ifndef RUNTIME_IPC_TESTS_IPC_TEST_UTIL_H
#define RUNTIME_IPC_TESTS_IPC_TEST_UTIL_H

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "ipc.h"
#include "temp_root.h"
#include "unique_fd.h"

// A frame as raw bytes, built or parsed field by field.
std::string MakeFrame(int len, int id, int from, int param1, int param2, const std::string &data);
struct Frame {
  int len, id, from, param1, param2;
  std::string data;
};
// Splits concatenated frames (each led by its len word).
std::vector<Frame> ParseFrames(const std::string &bytes);

// A blocking stream connection to /var/ipc/<id> under the current root.
UniqueFd ConnectRaw(int id);
// Connects, writes the bytes and closes.
void SendRaw(int id, const std::string &bytes);

// Frames delivered to this process's handler.
class Collector {
 public:
  static void Handle(ipc_msg *msg, void *user);
  std::vector<std::string> Frames();
  size_t Count();
  bool WaitCount(size_t n, int timeout_ms = 3000);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> frames_;
};

// A child process running tests/ipc_test_peer in the given mode.
class PeerProcess {
 public:
  // mode "record": frames land in RecordPath(); mode "close": drops them.
  PeerProcess(const TempRoot &root, const char *mode, int id);
  ~PeerProcess();
  bool ok() const { return pid_ > 0 && ready_; }
  std::vector<Frame> Received() const;
  bool WaitFrames(size_t n, int timeout_ms = 3000) const;

 private:
  std::string record_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Captured log lines of the library (the log's own copy under the root).
std::string LogText(const TempRoot &root);
bool LogHas(const TempRoot &root, const std::string &text);
bool WaitLog(const TempRoot &root, const std::string &text, int timeout_ms = 3000);

#endif
