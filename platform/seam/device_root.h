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

// A fixed path mapped under the device root, for open() and friends.
class DevicePath {
 public:
  explicit DevicePath(const char *path) { devroot_path(path, buf_, sizeof buf_); }
  const char *c_str() const { return buf_; }
  operator const char *() const { return buf_; }

 private:
  char buf_[PATH_MAX];
};

// Appends one line (a newline is added) to a host path, creating missing
// folders; what devroot_append_line does under the root.
void AppendLineTo(const char *host_path, const char *text);
#endif

#endif
