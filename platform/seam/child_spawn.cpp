#include "child_spawn.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "unique_fd.h"

#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
#define HAVE_SPAWN_CLOSEFROM 1
#endif

#ifndef SYS_close_range
#ifdef __NR_close_range
#define SYS_close_range __NR_close_range
#endif
#endif

namespace {

constexpr int kFirstInherited = 3;
constexpr long kMaxCloseNumbers = 65536;

bool CloseRange(int keep_fd) {
#ifdef SYS_close_range
  unsigned first = kFirstInherited;
  unsigned keep = static_cast<unsigned>(keep_fd);
  if (keep_fd >= kFirstInherited) {
    if (keep > first && syscall(SYS_close_range, first, keep - 1, 0) != 0) return false;
    first = keep + 1;
  }
  return syscall(SYS_close_range, first, UINT_MAX, 0) == 0;
#else
  (void)keep_fd;
  return false;
#endif
}

// The number of a /proc/self/fd entry, or -1 for "." and "..".
int EntryNumber(const char *name) {
  if (*name < '0' || *name > '9') return -1;
  int fd = 0;
  for (; *name >= '0' && *name <= '9'; name++) {
    if (fd > (INT_MAX - 9) / 10) return -1;
    fd = fd * 10 + (*name - '0');
  }
  return *name ? -1 : fd;
}

struct DirEntry64 {
  uint64_t ino;
  int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

// Raw getdents64: opendir/readdir may allocate, which a forked child of a
// threaded program must not.
bool CloseByProcWalk(int keep_fd) {
  int dir = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/proc/self/fd",
                                     O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir < 0) return false;
  alignas(8) char buf[512];
  for (;;) {
    long n = syscall(SYS_getdents64, dir, buf, sizeof buf);
    if (n <= 0) {
      close(dir);
      return n == 0;
    }
    for (long at = 0; at < n;) {
      const DirEntry64 *entry = reinterpret_cast<const DirEntry64 *>(buf + at);
      int fd = EntryNumber(entry->name);
      if (fd >= kFirstInherited && fd != keep_fd && fd != dir) close(fd);
      at += entry->reclen;
    }
  }
}

void CloseEveryNumber(int keep_fd) {
  rlimit limit{};
  long last = kMaxCloseNumbers;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<long>(limit.rlim_cur) < last) {
    last = static_cast<long>(limit.rlim_cur);
  }
  for (long fd = kFirstInherited; fd < last; fd++) {
    if (fd != keep_fd) close(static_cast<int>(fd));
  }
}

void ResetSignals(const sigset_t *defaults) {
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; sig++) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0) continue;
    bool ours = old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN;
    if (ours || (defaults && sigismember(defaults, sig) == 1)) sigaction(sig, &dfl, nullptr);
  }
}

// Puts fd on target; a descriptor already there loses close-on-exec.
bool PlaceStdio(int fd, int target) {
  if (fd < 0) return true;
  if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
  return dup2(fd, target) == target;
}

[[noreturn]] void RunChild(const ChildSpawn &spawn, int report_fd) {
  ResetSignals(spawn.defaults);
  sigset_t none;
  sigemptyset(&none);
  if (spawn.new_group) setpgid(0, 0);
  bool placed = true;
  for (int target = 0; target < 3; target++) placed = placed && PlaceStdio(spawn.stdio[target], target);
  if (placed) {
    CloseInheritedFds(report_fd);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(spawn.path, spawn.argv, spawn.envp);
  }
  int err = errno;
  ssize_t unused = write(report_fd, &err, sizeof err);
  (void)unused;
  _exit(127);
}

// The exec report pipe, away from 0 to 2 so that the child's stdio set-up
// cannot overwrite it.
bool ReportPipe(UniqueFd *rd, UniqueFd *wr) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  rd->reset(fds[0]);
  wr->reset(fds[1]);
  if (wr->get() >= kFirstInherited) return true;
  wr->reset(fcntl(fds[1], F_DUPFD_CLOEXEC, kFirstInherited));
  return wr->ok();
}

#ifdef HAVE_SPAWN_CLOSEFROM
class SpawnActions {
 public:
  SpawnActions() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  ~SpawnActions() {
    posix_spawnattr_destroy(&attr_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions &) = delete;
  SpawnActions &operator=(const SpawnActions &) = delete;

  bool Prepare(const ChildSpawn &spawn) {
    for (int target = 0; target < 3; target++) {
      int fd = spawn.stdio[target];
      if (fd >= 0 && posix_spawn_file_actions_adddup2(&actions_, fd, target) != 0) return false;
    }
    if (posix_spawn_file_actions_addclosefrom_np(&actions_, kFirstInherited) != 0) return false;
    sigset_t none;
    sigemptyset(&none);
    short flags = POSIX_SPAWN_SETSIGMASK;
    if (posix_spawnattr_setsigmask(&attr_, &none) != 0) return false;
    if (spawn.defaults) {
      flags |= POSIX_SPAWN_SETSIGDEF;
      if (posix_spawnattr_setsigdefault(&attr_, spawn.defaults) != 0) return false;
    }
    if (spawn.new_group) {
      flags |= POSIX_SPAWN_SETPGROUP;
      if (posix_spawnattr_setpgroup(&attr_, 0) != 0) return false;
    }
    return posix_spawnattr_setflags(&attr_, flags) == 0;
  }
  const posix_spawn_file_actions_t *actions() const { return &actions_; }
  const posix_spawnattr_t *attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};
#endif

}  // namespace

void CloseInheritedFds(int keep_fd, FdCloseWay way) {
  if (way == FdCloseWay::kAny && CloseRange(keep_fd)) return;
  if (way != FdCloseWay::kEveryNumber && CloseByProcWalk(keep_fd)) return;
  CloseEveryNumber(keep_fd);
}

int SpawnChild(const ChildSpawn &spawn, pid_t *pid) {
#ifdef HAVE_SPAWN_CLOSEFROM
  // Where vfork is emulated (qemu-user) posix_spawn cannot report a failed
  // exec: a program that is not there is refused before.
  if (access(spawn.path, X_OK) != 0) return -1;
  SpawnActions setup;
  if (!setup.Prepare(spawn)) return -1;
  int rc = posix_spawn(pid, spawn.path, setup.actions(), setup.attr(), spawn.argv, spawn.envp);
  if (rc == 0) return 0;
  errno = rc;
  return -1;
#else
  return SpawnChildByFork(spawn, pid);
#endif
}

int SpawnChildByFork(const ChildSpawn &spawn, pid_t *pid) {
  UniqueFd report_rd, report_wr;
  if (!ReportPipe(&report_rd, &report_wr)) return -1;
  // No handler of ours may run in the child before its exec.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t child = fork();
  if (child == 0) RunChild(spawn, report_wr.get());
  int fork_errno = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (child < 0) {
    errno = fork_errno;
    return -1;
  }
  if (spawn.new_group) setpgid(child, child);  // whichever of the two runs first
  report_wr.reset();
  int child_errno = 0;
  ssize_t n;
  do {
    n = read(report_rd.get(), &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = child_errno;
    return -1;
  }
  *pid = child;
  return 0;
}
