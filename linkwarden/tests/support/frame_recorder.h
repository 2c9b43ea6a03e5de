// Stands in for a peer of the daemon in a test: registers an IPC id of its
// own and records every frame that arrives.
#ifndef LINKWARDEN_TESTS_SUPPORT_FRAME_RECORDER_H
#define LINKWARDEN_TESTS_SUPPORT_FRAME_RECORDER_H

#include <mutex>
#include <string>
#include <vector>

#include "ipc.h"

struct RecordedFrame {
  int id;
  int from;
  int param1;
  int param2;
  std::string data;
};

class FrameRecorder {
 public:
  // Needs DEVICE_ROOT set (a TempRoot) before it is made.
  explicit FrameRecorder(int id);
  ~FrameRecorder();
  FrameRecorder(const FrameRecorder &) = delete;
  FrameRecorder &operator=(const FrameRecorder &) = delete;

  // Every frame received so far, after all frames sent before the call have
  // arrived.
  std::vector<RecordedFrame> Frames();
  // Forgets what arrived so far.
  void Clear();

 private:
  static void OnMessage(ipc_msg *msg, void *user);

  int id_;
  std::mutex mutex_;
  std::vector<RecordedFrame> frames_;
  int markers_ = 0;
};

#endif
