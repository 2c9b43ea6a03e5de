#include "proc_read.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

ssize_t SafeRead(int fd, void *buf, size_t count) {
  ssize_t n;
  do {
    n = read(fd, buf, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t FullRead(int fd, void *buf, size_t count) {
  char *p = static_cast<char *>(buf);
  size_t total = 0;
  while (total < count) {
    ssize_t n = SafeRead(fd, p + total, count - total);
    if (n < 0) return total > 0 ? static_cast<ssize_t>(total) : n;
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(total);
}

ssize_t ReadClose(int fd, void *buf, size_t count) {
  ssize_t n = FullRead(fd, buf, count);
  close(fd);
  return n;
}

ssize_t OpenReadClose(const char *path, void *buf, size_t count) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fd;
  return ReadClose(fd, buf, count);
}
