// Collects the IPC frames sent to one id under the test's device root. A
// raw socket, not libipc, so it also works in a process that has an IPC id
// of its own.
#ifndef TESTS_SUPPORT_FRAME_LISTENER_H
#define TESTS_SUPPORT_FRAME_LISTENER_H

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "unique_fd.h"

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

  bool ok() const { return listen_fd_.ok(); }
  // Every frame received so far, after all frames sent before the call have
  // arrived.
  std::vector<Frame> Frames();
  // Forgets what arrived so far.
  void Clear();
  // Waits until at least n frames arrived.
  bool WaitFrames(size_t n, int timeout_ms = 3000);

 private:
  void Run();
  void Receive(int conn);
  bool SendMarker(int seq) const;

  UniqueFd listen_fd_;
  UniqueFd stop_read_, stop_write_;
  std::string path_;
  std::mutex lock_;
  std::condition_variable marker_back_;
  std::vector<Frame> frames_;
  int markers_sent_ = 0;
  int markers_back_ = 0;
  std::thread thread_;
};

#endif
