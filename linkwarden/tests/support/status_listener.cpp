#include "status_listener.h"

namespace {

constexpr int kNetworkStatusChange = 2;

}  // namespace

std::vector<int> StatusListener::States() {
  std::vector<int> states;
  for (const RecordedFrame &frame : recorder_.Frames()) {
    if (frame.id == kNetworkStatusChange) states.push_back(frame.param1);
  }
  return states;
}

void StatusListener::Clear() { recorder_.Clear(); }
