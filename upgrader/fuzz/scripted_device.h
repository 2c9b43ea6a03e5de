// A device root of its own for the fuzzer and the benchmark: flash partitions
// 0 to flash_count - 1 in the environment, and the shell commands of the
// check answered by the command runner's script, so that none runs.
#ifndef UPGRADER_FUZZ_SCRIPTED_DEVICE_H
#define UPGRADER_FUZZ_SCRIPTED_DEVICE_H

#include <string>

class ScriptedDevice {
 public:
  explicit ScriptedDevice(int flash_count);
  ~ScriptedDevice();
  ScriptedDevice(const ScriptedDevice &) = delete;
  ScriptedDevice &operator=(const ScriptedDevice &) = delete;

  std::string Host(const std::string &device_path) const { return root_ + device_path; }
  void Write(const std::string &device_path, const std::string &text) const;

 private:
  std::string root_;
};

#endif
