#include "status_listener.h"

namespace {

constexpr int kNetworkStatusChange = 2;

}  // namespace

StatusListener::StatusListener(int id) : listener_(id) { ipc_register(id); }

StatusListener::~StatusListener() { ipc_unregister(); }

std::vector<int> StatusListener::States() {
  std::vector<int> states;
  for (const Frame &frame : listener_.Frames()) {
    if (frame.id == kNetworkStatusChange) states.push_back(frame.param1);
  }
  return states;
}

void StatusListener::Clear() { listener_.Clear(); }
