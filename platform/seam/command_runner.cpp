/*
 * Runs shell lines either to completion or as a readable stream, after deciding once per call
 * whether the line is run, answered from a script or refused. A line to be run has its paths
 * mapped, then starts as /bin/sh -c in a process group of its own. Streams are entered in a fixed
 * table shared by all threads under one lock, which ties a FILE to the child or scripted status
 * behind it. That is why a stream from cmd_popen has to go back through cmd_pclose: this frees its
 * slot and reaps the child.
 */
#include "command_runner.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

#include "child_spawn.h"
#include "device_root.h"
#include "fd_stream.h"
#include "unique_fd.h"

extern char **environ;

namespace {

// Bounds both a mapped line and one script entry, NUL included; a line that grows past it in
// mapping is not run and counts as a failed start.
constexpr size_t kLineMax = 8192;

// Tells a slash that begins a path from one inside a word: in "if=/dev/x" the first slash
// qualifies, in "a/b" none does.
bool IsTokenStart(const char *line, const char *p) {
  if (p == line) return true;
  return strchr(" \t\n;&|()<>='\"`:", p[-1]) != nullptr;
}

bool IsPathChar(char c) { return c && !strchr(" \t\n;&|()<>'\"`*?", c); }

#ifdef DEVICE_SEAM
// Programs whose lines change the machine they run on.
bool IsHostChangingWord(const char *word, size_t len) {
  // Only the last path component counts, so "/sbin/ifconfig" is compared as "ifconfig", with
  // length 8.
  const char *base = word;
  for (size_t i = 0; i < len; i++) {
    if (word[i] == '/') base = word + i + 1;
  }
  size_t blen = len - static_cast<size_t>(base - word);
  static const char *const kPrograms[] = {
      "ifconfig", "route",   "ip",       "killall",  "kill",     "pkill",    "reboot",
      "halt",     "poweroff", "syslogd", "telnetd",  "udhcpc",   "udhcpd",   "dnsmasq",
      "iptables", "hwclock", "date",     "wpa_supplicant", "brctl", "vconfig", "ntpd"};
  for (const char *prog : kPrograms) {
    if (strlen(prog) == blen && strncmp(prog, base, blen) == 0) return true;
  }
  return false;
}

// Looks at the first word of each simple command of the line.
bool ChangesHost(const char *line) {
  // "TZ=UTC /sbin/ifconfig eth0" is caught, since an assignment leaves at_command set; "echo kill"
  // is not, since kill is only an argument there.
  const char *p = line;
  bool at_command = true;
  while (*p) {
    if (strchr(";&|()\n`", *p)) {
      at_command = true;
      p++;
      continue;
    }
    if (*p == ' ' || *p == '\t') {
      p++;
      continue;
    }
    const char *start = p;
    while (*p && !strchr(" \t;&|()\n`", *p)) p++;
    size_t len = static_cast<size_t>(p - start);
    if (!at_command) continue;
    bool assignment = memchr(start, '=', len) != nullptr && start[0] != '=';
    if (assignment) continue;  // VAR=value before the program
    if (IsHostChangingWord(start, len)) return true;
    at_command = false;
  }
  return false;
}

bool InSandbox() {
  const char *v = getenv("DEVICE_SANDBOX");
  return v && strcmp(v, "1") == 0;
}
#endif

// An unknown escape or a trailing backslash is copied as it stands.
void Unescape(const char *in, std::string *out) {
  for (const char *p = in; *p; p++) {
    if (*p == '\\' && p[1] == 'n') {
      out->push_back('\n');
      p++;
    } else if (*p == '\\' && p[1] == 't') {
      out->push_back('\t');
      p++;
    } else if (*p == '\\' && p[1] == '\\') {
      out->push_back('\\');
      p++;
    } else {
      out->push_back(*p);
    }
  }
}

struct Scripted {
  int status = 0;
  std::string output;
};

// Finds the scripted result of a line in the device root's script. Its
// buffers stay off the stack of a caller without a device root.
__attribute__((noinline)) bool FindScriptedUnderRoot(const char *line, Scripted *result) {
  DevicePath path("/seam/command_results");
  std::unique_ptr<char[]> line_buf(new (std::nothrow) char[kLineMax]);
  if (!line_buf) return false;
  FILE *f = fopen(path, "re");
  if (!f) return false;
  char *entry = line_buf.get();
  bool found = false;
  while (!found && fgets(entry, kLineMax, f)) {
    entry[strcspn(entry, "\r\n")] = '\0';
    char *tab = strchr(entry, '\t');
    if (!tab || entry[0] == '#') continue;
    *tab = '\0';
    char *glob = tab + 1;
    char *out = strchr(glob, '\t');
    if (out) *out++ = '\0';
    // Without flags, * in the pattern also matches slashes, so "cat *" covers "cat /etc/hosts".
    if (fnmatch(glob, line, 0) != 0) continue;
    result->status = atoi(entry);
    if (out) Unescape(out, &result->output);
    found = true;
  }
  fclose(f);
  return found;
}

enum class Disposition { kRun, kScripted, kRefused };

// The line is logged whatever the outcome. The script is asked before the refusal check, so a test
// can script a result for a line that would otherwise be refused.
Disposition Decide(const char *line, Scripted *scripted) {
  devroot_append_line("/var/log/commands", line);
  if (devroot_get() && FindScriptedUnderRoot(line, scripted)) return Disposition::kScripted;
#ifdef DEVICE_SEAM
  if (!InSandbox() && ChangesHost(line)) {
    devroot_append_line("/var/log/commands.refused", line);
    return Disposition::kRefused;
  }
#endif
  return Disposition::kRun;
}

int Spawn(const char *line, int out_fd, pid_t *pid) {
  std::unique_ptr<char[]> mapped(new (std::nothrow) char[kLineMax]);
  if (!mapped || cmd_map_line(line, mapped.get(), kLineMax) != 0) return -1;
  sigset_t defaults;
  sigemptyset(&defaults);
  // A signal ignored by the parent would stay ignored across exec, so these are named for a reset
  // to their default action.
  for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1}) {
    sigaddset(&defaults, sig);
  }
  char sh[] = "sh";
  char dash_c[] = "-c";
  char *argv[] = {sh, dash_c, mapped.get(), nullptr};
  ChildSpawn spawn;
  spawn.path = "/bin/sh";
  spawn.argv = argv;
  spawn.envp = environ;
  spawn.stdio[STDOUT_FILENO] = out_fd;
  spawn.defaults = &defaults;
  // Wait kills by group id, which reaches the programs started by the shell only if the child
  // leads a group of its own.
  spawn.new_group = true;
  return SpawnChild(spawn, pid);
}

int ExitResult(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

// Monotonic time, so setting the wall clock cannot move a deadline.
long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Waits for the child; past the deadline its process group is killed.
int Wait(pid_t pid, int timeout_ms) {
  int status = 0;
  if (timeout_ms <= 0) {
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return ExitResult(status);
  }
  long deadline = NowMs() + timeout_ms;
  // Polls quickly at first for short commands, then doubles the pause from 500 us until it reaches
  // 32000 us.
  long pause_us = 500;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return ExitResult(status);
    if (r < 0 && errno != EINTR) return -1;
    if (NowMs() >= deadline) break;
    usleep(static_cast<useconds_t>(pause_us));
    if (pause_us < 20000) pause_us *= 2;
  }
  // The negative pid addresses the whole group; the second call addresses the shell itself.
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  // The killed child still has to be reaped, or it would remain a zombie.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return -1;
}

int RunOnce(const char *line, int timeout_ms) {
  pid_t pid;
  if (Spawn(line, -1, &pid) != 0) return -1;
  return Wait(pid, timeout_ms);
}

// Streams opened by cmd_popen: the child's pid, or the scripted status.
struct OpenStream {
  // Null marks a free slot.
  FILE *stream = nullptr;
  pid_t pid = 0;
  // Used only when pid is 0, that is, for a stream without a child.
  int status = 0;
};
constexpr int kMaxStreams = 32;
OpenStream g_streams[kMaxStreams];
std::mutex g_streams_lock;

// Returns null when the table is full; the caller then still owns the stream and has to close it.
FILE *Remember(FILE *stream, pid_t pid, int status) {
  std::lock_guard<std::mutex> lock(g_streams_lock);
  for (OpenStream &s : g_streams) {
    if (!s.stream) {
      s = OpenStream{stream, pid, status};
      return stream;
    }
  }
  return nullptr;
}

FILE *ScriptedStream(const Scripted &scripted) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  UniqueFd rd(fds[0]), wr(fds[1]);
  // The output is small; it has to fit the pipe so no reader is needed here.
  if (scripted.output.size() > 60000) return nullptr;
  // The read end is still open here, so this write cannot raise SIGPIPE.
  if (!scripted.output.empty() &&
      write(wr.get(), scripted.output.data(), scripted.output.size()) < 0) {
    return nullptr;
  }
  // The reader gets end of file only once the write end is closed.
  wr.reset();
  FILE *f = FdOpen(std::move(rd), "r");
  if (!f) return nullptr;
  if (!Remember(f, 0, scripted.status)) {
    fclose(f);
    return nullptr;
  }
  return f;
}

}  // namespace

extern "C" {

int cmd_map_line(const char *line, char *out, size_t size) {
  if (!line || !out || size == 0) return -1;
  size_t o = 0;
  const char *p = line;
  while (*p) {
    if (*p == '/' && IsTokenStart(line, p)) {
      const char *start = p;
      while (IsPathChar(*p)) p++;
      size_t len = static_cast<size_t>(p - start);
      if (len >= PATH_MAX) return -1;
      std::unique_ptr<char[]> path(new (std::nothrow) char[len + 1]);
      if (!path) return -1;
      memcpy(path.get(), start, len);
      path[len] = '\0';
      // Mapped straight into out, as long as a path may be.
      size_t room = size - o < PATH_MAX ? size - o : PATH_MAX;
      if (devroot_path(path.get(), out + o, room) != 0) return -1;
      o += strlen(out + o);
      continue;
    }
    // Keeps one byte free for the final NUL.
    if (o + 1 >= size) return -1;
    out[o++] = *p++;
  }
  out[o] = '\0';
  return 0;
}

int cmd_run(const char *line, int timeout_ms, int retries) {
  if (!line) return -1;
  Scripted scripted;
  switch (Decide(line, &scripted)) {
    case Disposition::kScripted: return scripted.status;
    case Disposition::kRefused: return -1;
    case Disposition::kRun: break;
  }
  int result = RunOnce(line, timeout_ms);
  // Only a negative result is retried; a nonzero exit status is an answer. The line was decided
  // and logged once, before the first try.
  for (int i = 0; result < 0 && i < retries; i++) result = RunOnce(line, timeout_ms);
  return result;
}

FILE *cmd_popen(const char *line) {
  if (!line) return nullptr;
  Scripted scripted;
  switch (Decide(line, &scripted)) {
    case Disposition::kScripted: return ScriptedStream(scripted);
    // A refused line still yields a stream: it is empty, and cmd_pclose then returns -1.
    case Disposition::kRefused: return ScriptedStream(Scripted{-1, std::string()});
    case Disposition::kRun: break;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  UniqueFd rd(fds[0]), wr(fds[1]);
  pid_t pid;
  if (Spawn(line, wr.get(), &pid) != 0) return nullptr;
  // As long as the parent held this copy, the reader would never see end of file.
  wr.reset();
  FILE *f = FdOpen(std::move(rd), "r");
  if (!f || !Remember(f, pid, 0)) {
    // Closed before the wait, so a child blocked on a full pipe gets a write error instead of
    // hanging both sides.
    if (f) fclose(f);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return nullptr;
  }
  return f;
}

int cmd_pclose(FILE *stream) {
  if (!stream) return -1;
  OpenStream found;
  {
    std::lock_guard<std::mutex> lock(g_streams_lock);
    for (OpenStream &s : g_streams) {
      if (s.stream == stream) {
        found = s;
        // The slot is freed before fclose, because stdio may hand the same FILE address to another
        // thread right afterwards and the table would then hold it twice.
        s = OpenStream{};
        break;
      }
    }
  }
  fclose(stream);
  if (!found.stream) return -1;
  if (found.pid == 0) return found.status;
  return Wait(found.pid, 0);
}

}  // extern "C"
