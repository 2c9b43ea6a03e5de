/*
 * Decides which absolute paths belong to the device and prefixes those with the root taken from
 * the environment, leaving programs, kernel views and process entries as they are. The root is
 * looked up on each call, so a change of DEVICE_ROOT takes effect at once. Log lines pass through
 * the same mapping and are then appended to the host file, with missing folders created on demand.
 */
#include "device_root.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Matches whole components only: "/lib" covers "/lib/x" but not "/lib32", which is why the latter
// has its own entry in the list.
bool StartsWithDir(const char *path, const char *dir) {
  size_t n = strlen(dir);
  return strncmp(path, dir, n) == 0 && (path[n] == '\0' || path[n] == '/');
}

// /proc/<pid>/..., /proc/self/... and /proc/thread-self/... are real processes.
bool IsProcessPath(const char *path) {
  if (strncmp(path, "/proc/", 6) != 0) return false;
  const char *p = path + 6;
  if (StartsWithDir(p, "self") || StartsWithDir(p, "thread-self")) return true;
  // "/proc/12/fd" is a process path; "/proc/meminfo" and "/proc/12ab" are not, so they are mapped
  // under the root.
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9') p++;
  return *p == '\0' || *p == '/';
}

// Paths that name the host's programs and kernel views, never device data.
bool IsHostPath(const char *path) {
  static const char *const kHostDirs[] = {"/bin", "/sbin", "/usr", "/lib", "/lib32", "/lib64",
                                          "/libx32", "/sys"};
  for (const char *dir : kHostDirs) {
    if (StartsWithDir(path, dir)) return true;
  }
  static const char *const kHostFiles[] = {"/dev/null", "/dev/zero", "/dev/urandom",
                                           "/dev/random", "/dev/tty", "/dev/shm"};
  for (const char *file : kHostFiles) {
    if (StartsWithDir(path, file)) return true;
  }
  return IsProcessPath(path);
}

}  // namespace

extern "C" {

const char *devroot_get(void) {
#ifdef DEVICE_SEAM
  const char *root = getenv("DEVICE_ROOT");
  // An empty variable counts as unset.
  if (root && root[0]) return root;
#endif
  return nullptr;
}

int devroot_is_device_path(const char *path) {
  return devroot_get() && path && path[0] == '/' && !IsHostPath(path);
}

int devroot_make_parents(const char *host_path) {
  if (!host_path) return -1;
  size_t len = strlen(host_path);
  if (len >= PATH_MAX) return -1;
  std::unique_ptr<char[]> copy(new (std::nothrow) char[len + 1]);
  if (!copy) return -1;
  char *dir = copy.get();
  memcpy(dir, host_path, len + 1);
  // Starts after the first character, so the leading slash is never cut to an empty name. For
  // "/r/var/log/x" it makes /r, /r/var and /r/var/log; the last component has no slash after it
  // and is left alone.
  for (char *p = dir + 1; *p; p++) {
    if (*p != '/') continue;
    *p = '\0';
    if (mkdir(dir, 0755) != 0 && errno != EEXIST) return -1;
    *p = '/';
  }
  return 0;
}

int devroot_path(const char *path, char *out, size_t size) {
  if (!out || size == 0) return -1;
  out[0] = '\0';
  if (!path) return -1;
  int n = devroot_is_device_path(path) ? snprintf(out, size, "%s%s", devroot_get(), path)
                                       : snprintf(out, size, "%s", path);
  // snprintf returns the length it needed, so n equal to size already means the NUL did not fit
  // and the text was cut.
  if (n < 0 || static_cast<size_t>(n) >= size) {
    out[0] = '\0';
    return -1;
  }
  return 0;
}

void devroot_append_line(const char *file, const char *text) {
  if (!devroot_get() || !file || !text) return;
  AppendLineTo(DevicePath(file), text);
}

}  // extern "C"

void AppendLineTo(const char *host_path, const char *text) {
  if (!host_path || !host_path[0] || !text) return;
  int fd = open(host_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  // Folders are made only after an open has failed for want of them, which spares the usual append
  // the mkdir calls.
  if (fd < 0 && errno == ENOENT && devroot_make_parents(host_path) == 0) {
    fd = open(host_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  }
  if (fd < 0) return;
  // One write per line keeps lines whole when several processes append.
  size_t len = strlen(text);
  std::unique_ptr<char[]> buf(new (std::nothrow) char[len + 1]);
  if (buf) {
    memcpy(buf.get(), text, len);
    buf[len] = '\n';
    ssize_t w = write(fd, buf.get(), len + 1);
    (void)w;
  }
  close(fd);
}
