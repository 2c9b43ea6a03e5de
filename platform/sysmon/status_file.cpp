#include "status_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device_root.h"
#include "fd_io.h"
#include "unique_fd.h"

namespace {

constexpr const char *kStatusDir = "/var/run/sysmon";

}  // namespace

bool SysmonStatusFileEnabled() { return devroot_get() != nullptr; }

bool SysmonWriteStatusFile(const std::string &text) {
  if (!SysmonStatusFileEnabled()) return false;
  DevicePath dir(kStatusDir);
  if (!dir.c_str()[0]) return false;
  const std::string pid = std::to_string(getpid());
  const std::string path = std::string(dir.c_str()) + "/" + pid;
  const std::string tmp = std::string(dir.c_str()) + "/." + pid + ".tmp";
  if (path.size() >= PATH_MAX || tmp.size() >= PATH_MAX || devroot_make_parents(path.c_str()) != 0) {
    return false;
  }
  // Readers see either the old or the new state, never half of one.
  UniqueFd fd(open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.ok()) return false;
  bool written = WriteFully(fd.get(), text);
  fd.reset();
  if (written && rename(tmp.c_str(), path.c_str()) == 0) return true;
  unlink(tmp.c_str());
  return false;
}
