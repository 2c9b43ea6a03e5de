// One connection's frame, read as its bytes come, without waiting for them.
#ifndef RUNTIME_IPC_IPC_FRAME_READER_H
#define RUNTIME_IPC_IPC_FRAME_READER_H

#include <chrono>
#include <cstdlib>
#include <memory>

#include "ipc.h"
#include "unique_fd.h"

using IpcClock = std::chrono::steady_clock;

// A frame must be whole this long after its first byte (a silent peer: after
// the connection was taken).
constexpr std::chrono::seconds kIpcFrameDeadline{1};

struct IpcFrameFree {
  void operator()(ipc_msg *msg) const { free(msg); }
};
using IpcFramePtr = std::unique_ptr<ipc_msg, IpcFrameFree>;

// One frame per connection: what the peer sends beyond it is never read.
// The connection is closed as soon as the frame is whole or dropped, before
// anything is handled; every drop is logged once.
class IpcFrameReader {
 public:
  enum class Step { kWaiting, kWhole, kDropped };

  IpcFrameReader(UniqueFd conn, IpcClock::time_point now)
      : conn_(std::move(conn)), deadline_(now + kIpcFrameDeadline) {}

  int fd() const { return conn_.get(); }
  IpcClock::time_point deadline() const { return deadline_; }

  // Takes what the peer has sent so far. kWhole: TakeFrame() holds the
  // frame (20 to 3092 bytes).
  Step Receive(IpcClock::time_point now);
  // The deadline passed with the frame still short: dropped.
  Step Expire();
  IpcFramePtr TakeFrame() { return std::move(frame_); }

 private:
  bool LengthWordTaken();
  Step Drop();

  UniqueFd conn_;
  IpcClock::time_point deadline_;
  int len_word_ = 0;
  size_t have_ = 0;  // bytes of the frame got, the length word included
  IpcFramePtr frame_;
  // The last receive's result, reported when nothing was got: 0 the peer
  // closed, -1 failed or timed out.
  int last_ = 0;
};

#endif
