#include "daemon_process.h"

#include <cerrno>
#include <csignal>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

bool DaemonProcess::Start(const std::vector<std::string> &args, int unshare_flags) {
  if (pid_ > 0 || args.empty() || access(path_.c_str(), X_OK) != 0) return false;
  std::vector<char *> argv;
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  // Only async-signal-safe calls between fork and exec: the test has threads.
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (unshare_flags && unshare(unshare_flags) != 0) _exit(126);
    execv(path_.c_str(), argv.data());
    _exit(127);
  }
  pid_ = pid;
  status_ = -1;
  return true;
}

bool DaemonProcess::Runs() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == 0) return true;
  status_ = status;
  pid_ = -1;
  return false;
}

bool DaemonProcess::Signal(int sig) { return pid_ > 0 && kill(pid_, sig) == 0; }

int DaemonProcess::Wait() {
  if (pid_ > 0) {
    int status = -1;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
    pid_ = -1;
  }
  return status_;
}

void DaemonProcess::Stop() {
  if (Signal(SIGKILL)) Wait();
  pid_ = -1;
}
