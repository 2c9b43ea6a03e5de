/* Device root: where the device's fixed paths live on this machine.
 *
 * On the device every path is what it says. Host builds (DEVICE_SEAM) put
 * every fixed path under $DEVICE_ROOT when that variable is set, so tests and
 * the sandbox never touch the host's own files. /proc/<pid>, /proc/self and
 * the programs under /bin, /sbin, /usr and /lib stay the real ones.
 */
#ifndef PLATFORM_SEAM_DEVICE_ROOT_H
#define PLATFORM_SEAM_DEVICE_ROOT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The device root, or NULL when paths are used as they stand. */
const char *devroot_get(void);

/* Writes the path as this machine sees it into out (NUL-terminated).
 * Returns 0, or -1 when out is too small (out then holds an empty string). */
int devroot_path(const char *path, char *out, size_t size);

/* 1 when the path is one of the device's own (mapped under the root). */
int devroot_is_device_path(const char *path);

/* Creates the folders above a host path (mkdir -p of its dirname).
 * Returns 0 or -1. */
int devroot_make_parents(const char *host_path);

/* Appends one line (a newline is added) to a log file under the root,
 * e.g. "/var/log/commands"; creates missing folders. No root: nothing. */
void devroot_append_line(const char *file, const char *text);

#ifdef __cplusplus
}

#include <climits>
#include <cstring>
#include <memory>
#include <new>

// A fixed path mapped under the device root, for open() and friends; on the
// heap, as long as it is. Empty when the mapped path would not fit PATH_MAX
// (or no memory was left), as devroot_path leaves it.
class DevicePath {
 public:
  explicit DevicePath(const char *path) {
    if (!path) return;
    const char *root = devroot_is_device_path(path) ? devroot_get() : "";
    size_t root_len = strlen(root), len = strlen(path);
    if (root_len + len >= PATH_MAX) return;
    buf_.reset(new (std::nothrow) char[root_len + len + 1]);
    if (!buf_) return;
    memcpy(buf_.get(), root, root_len);
    memcpy(buf_.get() + root_len, path, len + 1);
  }
  const char *c_str() const { return buf_ ? buf_.get() : ""; }
  operator const char *() const { return c_str(); }

 private:
  std::unique_ptr<char[]> buf_;
};

// Appends one line (a newline is added) to a host path, creating missing
// folders; what devroot_append_line does under the root.
void AppendLineTo(const char *host_path, const char *text);
#endif

#endif
