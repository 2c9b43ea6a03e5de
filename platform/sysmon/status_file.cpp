#include "status_file.h"

#include <cerrno>
#include <cstdio>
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
  char path[PATH_MAX], tmp[PATH_MAX];
  int pid = static_cast<int>(getpid());
  if (snprintf(path, sizeof path, "%s/%d", dir.c_str(), pid) >= static_cast<int>(sizeof path) ||
      snprintf(tmp, sizeof tmp, "%s/.%d.tmp", dir.c_str(), pid) >= static_cast<int>(sizeof tmp) ||
      devroot_make_parents(path) != 0) {
    return false;
  }
  // Readers see either the old or the new state, never half of one.
  UniqueFd fd(open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.ok()) return false;
  bool written = WriteFully(fd.get(), text);
  fd.reset();
  if (written && rename(tmp, path) == 0) return true;
  unlink(tmp);
  return false;
}
