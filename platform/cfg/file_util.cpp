#include "file_util.h"

#include "device_root.h"
#include "fd_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

namespace cfg {

namespace {

int64_t ToNs(const struct timespec &ts) {
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct timespec FromNs(int64_t ns) {
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

// Stamps the file later than after_ns even on a coarse clock.
void BumpMtime(int fd, int64_t after_ns) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t want = ToNs(now);
  if (want <= after_ns) want = after_ns + 1;
  struct timespec times[2] = {{0, UTIME_OMIT}, FromNs(want)};
  futimens(fd, times);
}

int SyncParentDir(const char *path) {
  if (strlen(path) >= PATH_MAX) return -1;
  const char *slash = strrchr(path, '/');
  if (!slash) return 0;
  const std::string dir(path, slash == path ? 1 : static_cast<size_t>(slash - path));
  UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.ok()) return -1;
  return fsync(fd.get());
}

}  // namespace

FileStamp FileStamp::Of(const struct stat &st) {
  FileStamp s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime_ns = ToNs(st.st_mtim);
  return s;
}

std::string HostPath(const char *device_path) {
  return DevicePath(device_path).c_str();
}

bool ReadAll(int fd, std::string *out) {
  constexpr size_t kChunk = 8192;
  out->clear();
  std::unique_ptr<char[]> buf(new (std::nothrow) char[kChunk]);
  if (!buf) return false;
  for (;;) {
    ssize_t n = read(fd, buf.get(), kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out->append(buf.get(), static_cast<size_t>(n));
  }
}

bool ReadFile(const char *path, std::string *out) {
  UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  return fd.ok() && ReadAll(fd.get(), out);
}

int ReplaceFile(const char *path, const std::string &data, const ReplaceOptions &opts,
                FileStamp *stamp) {
  const std::string tmp_path = std::string(path) + ".tmp";
  if (tmp_path.size() >= PATH_MAX) return -1;
  const char *tmp = tmp_path.c_str();
  UniqueFd fd(open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.ok() && errno == ENOENT && devroot_make_parents(tmp) == 0) {
    fd.reset(open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  }
  if (!fd.ok()) return -1;
  bool written = WriteFully(fd.get(), data);
  if (written && opts.durable) written = fsync(fd.get()) == 0;
  if (!written) {
    unlink(tmp);
    return -1;
  }
  BumpMtime(fd.get(), opts.after_mtime_ns);
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || rename(tmp, path) != 0) {
    unlink(tmp);
    return -1;
  }
  if (stamp) *stamp = FileStamp::Of(st);
  if (opts.durable && SyncParentDir(path) != 0) return -1;
  return 0;
}

FileLock::FileLock(const char *path) {
  UniqueFd fd(open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd.ok() && errno == ENOENT && devroot_make_parents(path) == 0) {
    fd.reset(open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  }
  if (!fd.ok()) return;
  int rc;
  do {
    rc = flock(fd.get(), LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) fd_ = std::move(fd);
}

}  // namespace cfg
