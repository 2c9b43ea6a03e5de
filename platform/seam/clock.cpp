/*
 * Serves the wall clock either straight from the system or, in DEVICE_SEAM builds with a virtual
 * clock, as the host's time plus a stored offset. Setting the clock stores the difference between
 * the wanted time and the host's in a file. Reading adds that difference to a fresh host reading,
 * so the virtual clock runs on at the host's pace. The state lives in that file alone, so other
 * processes using the same file see the same clock.
 */
#include "clock.h"

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#ifdef DEVICE_SEAM
#include "device_root.h"
#include "fd_io.h"
#include "unique_fd.h"
#endif

namespace {

constexpr int64_t kMicros = 1000000;

bool Malformed(const struct timeval *v) {
  return !v || v->tv_usec < 0 || v->tv_usec >= kMicros;
}

#ifdef DEVICE_SEAM

constexpr const char *kOffsetFile = "/var/lib/clock";
constexpr const char *kJournal = "/var/log/clock";

int64_t ToMicros(const struct timeval &t) {
  return static_cast<int64_t>(t.tv_sec) * kMicros + t.tv_usec;
}

struct timeval FromMicros(int64_t us) {
  int64_t sec = us / kMicros;
  int64_t rest = us % kMicros;
  // Division truncates toward zero, so a time before 1970 needs a borrow: -1 gives 0 and -1, which
  // becomes -1 s and 999999 us.
  if (rest < 0) {
    rest += kMicros;
    sec -= 1;
  }
  struct timeval t;
  t.tv_sec = static_cast<time_t>(sec);
  t.tv_usec = static_cast<suseconds_t>(rest);
  return t;
}

// The virtual clock's offset from the host clock; 0 when never set.
int64_t ReadOffset() {
  UniqueFd fd(open(DevicePath(kOffsetFile), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return 0;
  // The longest int64_t takes 20 characters, so with newline and NUL 32 bytes are enough.
  char text[32];
  ssize_t n = read(fd.get(), text, sizeof text - 1);
  if (n <= 0) return 0;
  text[n] = '\0';
  return strtoll(text, nullptr, 10);
}

// Written to a temporary file and renamed, so a reader never sees half a value.
int WriteOffset(int64_t offset) {
  DevicePath path(kOffsetFile);
  const std::string tmp = std::string(path.c_str()) + ".tmp";
  // An empty path means the mapped name did not fit or memory ran out.
  if (!path.c_str()[0] || devroot_make_parents(path) != 0 || tmp.size() >= PATH_MAX) {
    errno = EIO;
    return -1;
  }
  char text[32];
  int len = snprintf(text, sizeof text, "%" PRId64 "\n", offset);
  UniqueFd fd(open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.ok()) return -1;
  bool written = WriteFully(fd.get(), text, static_cast<size_t>(len));
  fd.reset();
  if (written && rename(tmp.c_str(), path) == 0) return 0;
  unlink(tmp.c_str());
  // Set last, because unlink may change errno.
  errno = EIO;
  return -1;
}

// A device root, or the device sandbox (DEVICE_VIRTUAL_CLOCK=1, device paths
// as they are inside its own root): the host clock is never set.
bool VirtualClock() {
  if (devroot_get()) return true;
  const char *v = getenv("DEVICE_VIRTUAL_CLOCK");
  return v && v[0] == '1' && v[1] == '\0';
}

#endif

}  // namespace

extern "C" {

int clock_wall_get(struct timeval *out) {
  if (!out) {
    errno = EINVAL;
    return -1;
  }
  if (gettimeofday(out, nullptr) != 0) return -1;
#ifdef DEVICE_SEAM
  if (VirtualClock()) *out = FromMicros(ToMicros(*out) + ReadOffset());
#endif
  return 0;
}

int clock_wall_set(const struct timeval *value) {
  if (Malformed(value)) {
    errno = EINVAL;
    return -1;
  }
#ifdef DEVICE_SEAM
  if (!VirtualClock()) {
    errno = EPERM;
    return -1;
  }
  struct timeval host;
  if (gettimeofday(&host, nullptr) != 0) return -1;
  // With the host at 100 s, setting 40 s stores -60000000; when the host reaches 105 s, a read
  // gives 45 s.
  if (WriteOffset(ToMicros(*value) - ToMicros(host)) != 0) return -1;
  char line[64];
  snprintf(line, sizeof line, "%lld %ld", static_cast<long long>(value->tv_sec),
           static_cast<long>(value->tv_usec));
  AppendLineTo(DevicePath(kJournal), line);
  return 0;
#else
  return settimeofday(value, nullptr);
#endif
}

}  // extern "C"
