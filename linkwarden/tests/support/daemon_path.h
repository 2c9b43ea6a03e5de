// Where the daemon under test lies.
#ifndef LINKWARDEN_TESTS_SUPPORT_DAEMON_PATH_H
#define LINKWARDEN_TESTS_SUPPORT_DAEMON_PATH_H

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

// LINKWARDEN_BIN, else the daemon beside this test's folder.
inline std::string DaemonPath() {
  if (const char *bin = getenv("LINKWARDEN_BIN")) return bin;
  char self[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string dir(self, static_cast<size_t>(n));
  dir = dir.substr(0, dir.rfind('/'));
  return dir + "/../linkwarden";
}

#endif
