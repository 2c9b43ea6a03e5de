#include "status_listener.h"

#include "temp_root.h"

namespace {

constexpr int kNetworkStatusChange = 2;
// Sent to ourselves after the broadcasts under test: once it is back, every
// earlier frame has been read, since the reader takes connections in order.
constexpr int kMarkerMsg = 0x7E0001;

}  // namespace

StatusListener::StatusListener(int id) : id_(id) {
  ipc_register(id_);
  ipc_run(&StatusListener::OnMessage, this);
}

StatusListener::~StatusListener() {
  // The reader is not joined by ipc_unregister: let it handle every frame
  // already sent before this object goes away under it.
  States();
  ipc_unregister();
}

void StatusListener::OnMessage(ipc_msg *msg, void *user) {
  auto *self = static_cast<StatusListener *>(user);
  std::lock_guard<std::mutex> lock(self->mutex_);
  if (msg->id == kNetworkStatusChange) self->states_.push_back(msg->param1);
  if (msg->id == kMarkerMsg) ++self->markers_;
}

std::vector<int> StatusListener::States() {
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
  return states_;
}

void StatusListener::Clear() {
  States();
  std::lock_guard<std::mutex> lock(mutex_);
  states_.clear();
}
