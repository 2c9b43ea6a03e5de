// Collects the IPC frames sent to one id under the test's device root.
#ifndef TESTS_SUPPORT_FRAME_LISTENER_H
#define TESTS_SUPPORT_FRAME_LISTENER_H

#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Frame {
  int len = 0;
  int id = 0;
  int from = 0;
  int param1 = 0;
  int param2 = 0;
  std::string data;
};

class FrameListener {
 public:
  explicit FrameListener(int ipc_id);
  ~FrameListener();
  FrameListener(const FrameListener &) = delete;
  FrameListener &operator=(const FrameListener &) = delete;

  bool ok() const { return fd_ >= 0; }
  std::vector<Frame> Frames();
  // Waits until at least n frames arrived.
  bool WaitFrames(size_t n, int timeout_ms = 3000);

 private:
  void Run();

  int fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::string path_;
  std::mutex lock_;
  std::vector<Frame> frames_;
  std::thread thread_;
};

#endif
