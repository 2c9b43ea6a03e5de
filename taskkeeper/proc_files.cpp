#include "proc_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <new>

#include "device_root.h"
#include "proc_read.h"
#include "vzlib.h"

namespace {

constexpr size_t kStatSize = 1024;
constexpr size_t kStatusSize = 1024;
// The state line comes third; the name line before it holds at most 64 bytes.
constexpr size_t kStatusHeadSize = 512;
constexpr int kVmSizeFieldsAfterState = 20;

// Host builds read the whole command line so that the device root comes off
// its arguments before the cut to the caller's size.
constexpr size_t kRootedCmdLineSize = 4096;

// Takes a leading device root off every argument of a raw (NUL-separated)
// command line; returns its new length.
size_t StripDeviceRoot(char *text, size_t len, const char *root) {
  size_t root_len = strlen(root);
  size_t out = 0;
  for (size_t in = 0; in < len;) {
    bool arg_start = in == 0 || text[in - 1] == '\0';
    if (arg_start && len - in > root_len && strncmp(text + in, root, root_len) == 0 &&
        text[in + root_len] == '/') {
      in += root_len;
    }
    text[out++] = text[in++];
  }
  return out;
}

// At most size - 1 bytes of the raw command line of pid, device root taken
// off; the count, or 0 or less when nothing could be read.
ssize_t ReadRawCmdLine(unsigned pid, char *buf, size_t size) {
  char path[32];
  snprintf(path, sizeof path, "/proc/%u/cmdline", pid);
  const char *root = devroot_get();
  if (!root) return OpenReadClose(path, buf, size - 1);
  std::unique_ptr<char[]> whole(new (std::nothrow) char[kRootedCmdLineSize]);
  if (!whole) return -1;
  ssize_t n = OpenReadClose(path, whole.get(), kRootedCmdLineSize);
  if (n <= 0) return n;
  size_t len = StripDeviceRoot(whole.get(), static_cast<size_t>(n), root);
  if (len > size - 1) len = size - 1;
  memcpy(buf, whole.get(), len);
  return static_cast<ssize_t>(len);
}

struct StateText {
  const char *text;
  int value;
};

const StateText kStateTexts[] = {
    {"R (running)", PROCESS_STATE_RUNNING},       {"S (sleeping)", PROCESS_STATE_SLEEPING},
    {"D (disk sleep)", PROCESS_STATE_DISK_SLEEP}, {"T (stopped)", PROCESS_STATE_STOPPED},
    {"t (tracing stop)", PROCESS_STATE_TRACING_STOP}, {"Z (zombie)", PROCESS_STATE_ZOMBIE},
    {"X (dead)", PROCESS_STATE_DEAD},             {"x (dead)", PROCESS_STATE_DEAD_LOWER},
    {"K (wakekill)", PROCESS_STATE_WAKEKILL},     {"W (waking)", PROCESS_STATE_WAKING},
};

// The line of a status text that begins with label, cut at its newline.
char *FindStatusLine(char *text, const char *label) {
  size_t len = strlen(label);
  for (char *line = text; line && *line;) {
    char *end = strchr(line, '\n');
    if (strncmp(line, label, len) == 0) {
      if (end) *end = '\0';
      return line;
    }
    line = end ? end + 1 : nullptr;
  }
  return nullptr;
}

// Reads at most size - 1 bytes of /proc/<pid>/<file> into a cleared buffer.
bool ReadProcFile(unsigned pid, const char *file, char *buf, size_t size) {
  char path[48];
  snprintf(path, sizeof path, "/proc/%u/%s", pid, file);
  memset(buf, 0, size);
  return OpenReadClose(path, buf, size - 1) > 0;
}

}  // namespace

const char *GetBaseName(const char *text) {
  const char *slash = strrchr(text, '/');
  return slash ? slash + 1 : text;
}

void ReadCmdLine(char *buf, size_t size, unsigned pid, const char *fallback) {
  if (!buf || size == 0) return;
  ssize_t n = ReadRawCmdLine(pid, buf, size);
  if (n <= 0) {
    vz_strcpy_s(buf, static_cast<int>(size), fallback ? fallback : "");
    return;
  }
  buf[n] = '\0';
  while (n > 0 && buf[n - 1] == '\0') n--;
  for (ssize_t i = 0; i < n; i++) {
    if (static_cast<unsigned char>(buf[i]) < 0x20) buf[i] = ' ';
  }
  if (!fallback || !fallback[0]) return;
  char first[128];
  snprintf(first, sizeof first, "%.*s", static_cast<int>(strcspn(buf, " ")), buf);
  const char *base = GetBaseName(first);
  if (*base == '-') base++;
  if (strncmp(base, fallback, strlen(fallback)) != 0) {
    vz_strcpy_s(buf, static_cast<int>(size), fallback);
  }
}

uint32_t GetProcessVmSize(unsigned pid) {
  std::unique_ptr<char[]> buf(new (std::nothrow) char[kStatSize]);
  if (!buf || !ReadProcFile(pid, "stat", buf.get(), kStatSize)) return 0;
  const char *p = strrchr(buf.get(), ')');
  if (!p || !p[1]) return 0;
  p += 2;
  for (int i = 0; i < kVmSizeFieldsAfterState; i++) {
    p = strchr(p, ' ');
    if (!p) return 0;
    p++;
  }
  unsigned long long bytes = 0;
  if (sscanf(p, "%llu", &bytes) != 1) return 0;
  return static_cast<uint32_t>(bytes >> 10);
}

int GetProcessState(int pid) {
  char buf[kStatusHeadSize];
  if (!ReadProcFile(static_cast<unsigned>(pid), "status", buf, sizeof buf)) return -1;
  const char *line = FindStatusLine(buf, "State:");
  if (!line) return -1;
  for (const StateText &s : kStateTexts) {
    if (strstr(line, s.text)) return s.value;
  }
  return -1;
}

int GetProcessThreadCount(unsigned pid) {
  std::unique_ptr<char[]> buf(new (std::nothrow) char[kStatusSize]);
  if (!buf || !ReadProcFile(pid, "status", buf.get(), kStatusSize)) return -1;
  const char *at = strstr(buf.get(), "Threads:");
  int count = -1;
  if (!at || sscanf(at, "%*s %d %*s", &count) < 1) return -1;
  return count;
}

int CountOpenFds(unsigned pid) {
  char path[32];
  snprintf(path, sizeof path, "/proc/%u/fd", pid);
  DIR *dir = opendir(path);
  if (!dir) return 0;
  int count = 0;
  while (const dirent *e = readdir(dir)) {
    if (e->d_name[0] != '.') count++;
  }
  closedir(dir);
  return count;
}
