// File helpers of the store: whole-file reads, atomic replacement, locks.
#ifndef PLATFORM_CFG_FILE_UTIL_H
#define PLATFORM_CFG_FILE_UTIL_H

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "unique_fd.h"

namespace cfg {

// What identifies one version of a file for the read cache.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  int64_t mtime_ns = 0;

  static FileStamp Of(const struct stat &st);
  bool operator==(const FileStamp &o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime_ns == o.mtime_ns;
  }
  bool operator!=(const FileStamp &o) const { return !(*this == o); }
};

// A device path as this machine sees it (empty when it does not fit). Made
// in a frame of its own, so that the callers' stacks stay small.
std::string HostPath(const char *device_path);

// Reads the whole file behind fd; false on a read error.
bool ReadAll(int fd, std::string *out);

// Reads the whole file at path; false when it cannot be opened or read.
bool ReadFile(const char *path, std::string *out);

struct ReplaceOptions {
  // fsync the file and its folder: for files that must survive power loss.
  bool durable = false;
  // The new file's mtime is made later than this one, so that a cache keyed
  // by (inode, size, mtime) never mistakes it for an earlier version.
  int64_t after_mtime_ns = 0;
};

// Replaces path with data: temp file beside it, then rename. A writer killed
// half-way leaves the old file whole. On success *stamp (when given) holds
// the new file's stamp. 0 or -1.
int ReplaceFile(const char *path, const std::string &data, const ReplaceOptions &opts,
                FileStamp *stamp = nullptr);

// An exclusive flock on a lock file, held while the object lives. The kernel
// drops it when the holder dies.
class FileLock {
 public:
  explicit FileLock(const char *path);
  bool ok() const { return fd_.ok(); }

 private:
  UniqueFd fd_;
};

}  // namespace cfg

#endif
