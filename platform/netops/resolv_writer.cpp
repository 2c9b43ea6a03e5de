#include "resolv_writer.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "fd_io.h"
#include "unique_fd.h"

namespace {

// The file to replace: the target of a link (e.g. /etc/resolv.conf on a
// read-only /etc pointing into /tmp), else the path itself.
std::string RealTarget(const char *path) {
  struct stat st {};
  if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::unique_ptr<char, decltype(&free)> real(realpath(path, nullptr), free);
  return real ? std::string(real.get()) : std::string(path);
}

}  // namespace

bool WriteResolvConf(const char *host_path, const std::vector<std::string> &servers) {
  std::string text;
  for (const auto &server : servers) text += "nameserver " + server + "\n";
  std::string target = RealTarget(host_path);
  std::string temp = target + ".new";
  UniqueFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd.ok()) return false;
  bool ok = WriteFully(fd.get(), text) && fsync(fd.get()) == 0;
  fd.reset();
  if (ok && rename(temp.c_str(), target.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}
