// A device root of its own for one test: created empty, exported as
// DEVICE_ROOT while the object lives, removed afterwards.
#ifndef TESTS_SUPPORT_TEMP_ROOT_H
#define TESTS_SUPPORT_TEMP_ROOT_H

#include <string>
#include <vector>

class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  TempRoot(const TempRoot &) = delete;
  TempRoot &operator=(const TempRoot &) = delete;

  const std::string &path() const { return root_; }
  // Host path of a device path, e.g. Host("/var/ipc/4").
  std::string Host(const std::string &device_path) const { return root_ + device_path; }
  // Whole contents of a device file ("" when missing).
  std::string Read(const std::string &device_path) const;
  // Lines of a device file, without their newlines.
  std::vector<std::string> Lines(const std::string &device_path) const;
  // Writes a device file, creating its folders.
  void Write(const std::string &device_path, const std::string &contents) const;
  void MakeDir(const std::string &device_path) const;
  // Scripts the runner's result for command lines matching the glob.
  void ScriptCommand(const std::string &glob, int status, const std::string &output = "") const;

 private:
  std::string root_;
  std::string saved_root_;
  bool had_root_ = false;
};

// Polls until pred() holds or timeout_ms passes; returns pred()'s last value.
template <typename Pred>
bool WaitFor(Pred pred, int timeout_ms = 5000);

#include <chrono>
#include <thread>
template <typename Pred>
bool WaitFor(Pred pred, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

#endif
