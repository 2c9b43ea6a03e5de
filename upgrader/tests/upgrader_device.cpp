#include "upgrader_device.h"

#include <sys/stat.h>
#include <unistd.h>

#include "vzlog.h"

UpgraderDevice::UpgraderDevice() {
  StartUpgraderLog();
  root_.MakeDir("/tmp/bin");
  root_.MakeDir("/config");
  root_.MakeDir("/dev");
  // The run's copy of /bin/ holds the cat that the environment copy uses.
  if (symlink("/bin/cat", Host("/tmp/bin/cat").c_str()) != 0) perror("symlink");
  SetEnvDump("");
}

bool UpgraderDevice::Exists(const std::string &device_path) const {
  struct stat st;
  return lstat(Host(device_path).c_str(), &st) == 0;
}

void UpgraderDevice::Remove(const std::string &device_path) const { unlink(Host(device_path).c_str()); }

int UpgraderDevice::Count(const std::string &text) const {
  std::string log = Log();
  int n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) n++;
  return n;
}

void StartUpgraderLog() { vz_log_init("upgrader", 7); }
