// Reads exactly len bytes unless the peer ends first (header only: stand-in
// programs use it without the test libraries).
#ifndef TESTS_SUPPORT_READ_ALL_H
#define TESTS_SUPPORT_READ_ALL_H

#include <cerrno>
#include <cstddef>
#include <unistd.h>

inline bool ReadAll(int fd, void *buf, size_t len) {
  char *p = static_cast<char *>(buf);
  size_t got = 0;
  while (got < len) {
    ssize_t n = read(fd, p + got, len - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

#endif
