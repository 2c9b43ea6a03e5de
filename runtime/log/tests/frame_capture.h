// Receives the log channel's frames on one interface, and sends a marker frame.
#ifndef RUNTIME_LOG_TESTS_FRAME_CAPTURE_H
#define RUNTIME_LOG_TESTS_FRAME_CAPTURE_H

#include <string>

#include "unique_fd.h"

class FrameCapture {
 public:
  explicit FrameCapture(const char *ifname, unsigned short ethertype = 0xF123);
  bool ok() const { return sock_.ok(); }
  // The next whole frame (header included), "" after timeout_ms.
  std::string Next(int timeout_ms = 2000);

 private:
  UniqueFd sock_;
};

// Sends one broadcast frame with the given payload, for ordering checks.
bool SendMarkerFrame(const char *ifname, const std::string &payload,
                     unsigned short ethertype = 0xF123);

#endif
