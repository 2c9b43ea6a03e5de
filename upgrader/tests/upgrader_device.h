// A device root laid out for the image check: the /tmp/bin copy, the boot
// environment dump, the version file, MTD block devices and the misc files.
#ifndef UPGRADER_TESTS_UPGRADER_DEVICE_H
#define UPGRADER_TESTS_UPGRADER_DEVICE_H

#include <string>

#include "temp_root.h"

class UpgraderDevice {
 public:
  UpgraderDevice();

  const TempRoot &root() const { return root_; }
  std::string Host(const std::string &device_path) const { return root_.Host(device_path); }
  void Write(const std::string &device_path, const std::string &text) const { root_.Write(device_path, text); }
  std::string Read(const std::string &device_path) const { return root_.Read(device_path); }
  bool Exists(const std::string &device_path) const;
  void Remove(const std::string &device_path) const;

  void SetEnvDump(const std::string &text) const { Write("/tmp/env.conf", text); }
  void SetVersionFile(const std::string &text) const { Write("/app/version.conf", text); }
  void AddMtdBlock(int n) const { Write("/dev/mtdblock" + std::to_string(n), ""); }

  // Everything logged so far, and how often text occurs in it.
  std::string Log() const { return root_.Read("/var/log/messages"); }
  int Count(const std::string &text) const;

 private:
  TempRoot root_;
};

// Starts the log once per test program, as the upgrader does.
void StartUpgraderLog();

#endif
