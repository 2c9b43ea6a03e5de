// Whole writes to a descriptor.
#ifndef PLATFORM_SEAM_FD_IO_H
#define PLATFORM_SEAM_FD_IO_H

#include <cerrno>
#include <cstddef>
#include <string>
#include <unistd.h>

// Writes all len bytes, going on after partial writes and EINTR.
inline bool WriteFully(int fd, const void *data, size_t len) {
  const char *p = static_cast<const char *>(data);
  while (len > 0) {
    ssize_t n = write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

inline bool WriteFully(int fd, const std::string &text) {
  return WriteFully(fd, text.data(), text.size());
}

#endif
