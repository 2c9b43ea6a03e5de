#include "frame_recorder.h"

#include "temp_root.h"

namespace {

// Sent to ourselves: once it is back, every earlier frame has been read,
// since the reader takes connections in order.
constexpr int kMarkerMsg = 0x7E0002;

}  // namespace

FrameRecorder::FrameRecorder(int id) : id_(id) {
  ipc_register(id_);
  ipc_run(&FrameRecorder::OnMessage, this);
}

FrameRecorder::~FrameRecorder() {
  // The reader is not joined by ipc_unregister: let it handle every frame
  // already sent before this object goes away under it.
  Frames();
  ipc_unregister();
}

void FrameRecorder::OnMessage(ipc_msg *msg, void *user) {
  auto *self = static_cast<FrameRecorder *>(user);
  std::lock_guard<std::mutex> lock(self->mutex_);
  if (msg->id == kMarkerMsg) {
    ++self->markers_;
    return;
  }
  int len = msg->len > IPC_HEADER_SIZE ? msg->len - IPC_HEADER_SIZE : 0;
  self->frames_.push_back({msg->id, msg->from, msg->param1, msg->param2,
                           std::string(msg->data, static_cast<size_t>(len))});
}

std::vector<RecordedFrame> FrameRecorder::Frames() {
  int expected;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    expected = markers_ + 1;
  }
  ipc_send(id_, kMarkerMsg, 0, 0, nullptr, 0);
  WaitFor([&] {
    std::lock_guard<std::mutex> lock(mutex_);
    return markers_ >= expected;
  });
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

void FrameRecorder::Clear() {
  Frames();
  std::lock_guard<std::mutex> lock(mutex_);
  frames_.clear();
}
