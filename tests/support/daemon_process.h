// A daemon of the build as the test's child process: started from an
// argument vector, killed and reaped when the fixture goes.
#ifndef TESTS_SUPPORT_DAEMON_PROCESS_H
#define TESTS_SUPPORT_DAEMON_PROCESS_H

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class DaemonProcess {
 public:
  explicit DaemonProcess(std::string path) : path_(std::move(path)) {}
  // SIGKILL and a wait, when it still runs.
  ~DaemonProcess() { Stop(); }
  DaemonProcess(const DaemonProcess &) = delete;
  DaemonProcess &operator=(const DaemonProcess &) = delete;

  // args[0] is the program's name; unshare_flags (CLONE_NEW*) give the child
  // namespaces of its own (through unshare(1), whose exec leaves the daemon
  // the path as its name). false when the file is no
  // program, it already runs, or the start failed.
  bool Start(const std::vector<std::string> &args, int unshare_flags = 0);
  // True until it ended (an ended child is reaped here).
  bool Runs();
  // kill(2) with sig; false when it does not run.
  bool Signal(int sig);
  // Waits for the end; the wait status, -1 when it was never started.
  int Wait();
  // SIGKILL and a wait.
  void Stop();
  pid_t pid() const { return pid_; }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  pid_t pid_ = -1;
  int status_ = -1;
};

#endif
