// Stands in for the panel application in a test: makes its IPC id the
// process's own (what the process sends goes out from it) and records the
// network states that the daemon broadcasts.
#ifndef LINKWARDEN_TESTS_SUPPORT_STATUS_LISTENER_H
#define LINKWARDEN_TESTS_SUPPORT_STATUS_LISTENER_H

#include <vector>

#include "frame_listener.h"
#include "ipc.h"

class StatusListener {
 public:
  // Needs DEVICE_ROOT set (a TempRoot) before it is made.
  explicit StatusListener(int id = IPC_ID_PANELAPP);
  ~StatusListener();
  StatusListener(const StatusListener &) = delete;
  StatusListener &operator=(const StatusListener &) = delete;

  // Every state received so far, after all earlier broadcasts have arrived.
  std::vector<int> States();
  // Forgets what arrived so far.
  void Clear();

 private:
  FrameListener listener_;
};

#endif
