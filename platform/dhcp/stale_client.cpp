#include "stale_client.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

#include "event_record.h"
#include "unique_fd.h"

namespace {

constexpr int kGraceMs = 2000;
constexpr int kPollMs = 10;

pid_t ReadPid(const std::string &pid_file) {
  FILE *f = fopen(pid_file.c_str(), "re");
  if (!f) return -1;
  long pid = -1;
  if (fscanf(f, "%ld", &pid) != 1) pid = -1;
  fclose(f);
  return pid > 1 ? static_cast<pid_t>(pid) : -1;
}

// The process carries the engine's socket variable in its environment.
bool StartedByEngine(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/environ", static_cast<int>(pid));
  UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return false;
  constexpr size_t kChunk = 4096;
  std::unique_ptr<char[]> buf(new (std::nothrow) char[kChunk]);
  if (!buf) return false;
  std::string environ_text;
  for (ssize_t n; environ_text.size() < 65536 && (n = read(fd.get(), buf.get(), kChunk)) > 0;) {
    environ_text.append(buf.get(), static_cast<size_t>(n));
  }
  std::string wanted = std::string(kEventSocketVar) + "=";
  for (size_t pos = 0; pos < environ_text.size();) {
    if (environ_text.compare(pos, wanted.size(), wanted) == 0) return true;
    size_t end = environ_text.find('\0', pos);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return false;
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

void StopStaleClient(const std::string &pid_file) {
  pid_t pid = ReadPid(pid_file);
  unlink(pid_file.c_str());
  if (pid <= 0 || pid == getpid() || !StartedByEngine(pid)) return;
  kill(pid, SIGTERM);
  for (int waited = 0; Alive(pid) && waited < kGraceMs; waited += kPollMs) {
    timespec ts{0, kPollMs * 1000000L};
    nanosleep(&ts, nullptr);
  }
  if (Alive(pid)) kill(pid, SIGKILL);
}
