// main() of the tests that scan /proc or kill by pid: they run in a PID
// namespace of their own with its own /proc, so they see, adopt and kill
// only the processes they started, never those of the machine (a device
// sandbox beside them included). Every process left in there ends with them.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// A child's wait status as an exit status of our own.
int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  fprintf(stderr, "tests ended by signal %d\n", WTERMSIG(status));
  return 128 + WTERMSIG(status);
}

// Pid 1 of the namespace: mounts its /proc, runs the tests as pid 2 and
// reaps whatever is handed to it until they end.
int RunAsInit(int argc, char **argv) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    perror("a /proc of the test's own");
    return 124;
  }
  pid_t tests = fork();
  if (tests < 0) return 125;
  if (tests == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    testing::InitGoogleTest(&argc, argv);
    exit(RUN_ALL_TESTS());  // with the sanitizers' checks at exit
  }
  for (;;) {
    int status = 0;
    pid_t ended = wait(&status);
    if (ended < 0 && errno != EINTR) return 125;
    if (ended == tests) return ExitCode(status);
  }
}

// Waits for pid; its wait status as an exit status.
int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 125;
  }
  return ExitCode(status);
}

// Makes the namespaces and starts their pid 1.
int RunInNamespaces(int argc, char **argv) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) {
    perror("unshare(CLONE_NEWPID | CLONE_NEWNS): the tests need root");
    return 1;
  }
  pid_t init = fork();
  if (init < 0) return 125;
  if (init == 0) _exit(RunAsInit(argc, argv));
  return WaitExit(init);
}

}  // namespace

// The calling process keeps its own namespaces (the leak check at its exit
// needs them), a child makes the new ones.
int main(int argc, char **argv) {
  pid_t child = fork();
  if (child < 0) return 125;
  if (child == 0) _exit(RunInNamespaces(argc, argv));
  return WaitExit(child);
}
