// Starting a child program that holds stdin, stdout and stderr and no other
// descriptor of ours, whatever was opened without close-on-exec.
#ifndef PLATFORM_SEAM_CHILD_SPAWN_H
#define PLATFORM_SEAM_CHILD_SPAWN_H

#include <csignal>
#include <sys/types.h>

struct ChildSpawn {
  const char *path = nullptr;
  char *const *argv = nullptr;
  char *const *envp = nullptr;
  // Descriptors put on 0, 1 and 2 of the child; -1 keeps ours.
  int stdio[3] = {-1, -1, -1};
  // Signals set back to their default action (ignored ones too).
  const sigset_t *defaults = nullptr;
  // The child leads a process group of its own.
  bool new_group = false;
};

// Starts the program; 0 with the child's pid, or -1 (errno set) when it
// could not be started, exec failure included. posix_spawn where the C
// library closes descriptors in its actions (glibc 2.34), else
// SpawnChildByFork.
int SpawnChild(const ChildSpawn &spawn, pid_t *pid);
// The same by fork and exec, for older C libraries.
int SpawnChildByFork(const ChildSpawn &spawn, pid_t *pid);

enum class FdCloseWay { kAny, kProcWalk, kEveryNumber };

// In a child about to exec: closes every descriptor above 2 but keep_fd.
// Only async-signal-safe calls. close_range(2) where the kernel has it (from
// 5.9), else a walk of /proc/self/fd, else every number below the limit.
void CloseInheritedFds(int keep_fd, FdCloseWay way = FdCloseWay::kAny);

#endif
