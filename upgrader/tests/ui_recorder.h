// The UI server stand-in (or another IPC listener) run as a child process
// under the current device root; what it received, line by line.
#ifndef UPGRADER_TESTS_UI_RECORDER_H
#define UPGRADER_TESTS_UI_RECORDER_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "temp_root.h"

class UiRecorder {
 public:
  UiRecorder(const TempRoot &root, int id = 210);
  ~UiRecorder();
  UiRecorder(const UiRecorder &) = delete;
  UiRecorder &operator=(const UiRecorder &) = delete;

  // Lines "0x<msg> <param1> <param2> <from>".
  std::vector<std::string> Messages() const;
  // param1 of each message with the given id, in order.
  std::vector<int> Params(int msg) const;
  // Waits until count messages arrived.
  bool WaitCount(size_t count) const;

 private:
  const TempRoot &root_;
  std::string record_;
  pid_t pid_ = -1;
};

#endif
