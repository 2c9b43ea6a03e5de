#include "daemon_process.h"

#include <cerrno>
#include <csignal>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

#include "child_spawn.h"

extern char **environ;

namespace {

constexpr const char *kUnshareProgram = "/usr/bin/unshare";

// unshare(1)'s options for the CLONE_NEW* flags; false for any other flag.
bool UnshareOptions(int flags, std::vector<std::string> *out) {
  const std::pair<int, const char *> kOptions[] = {{CLONE_NEWIPC, "--ipc"},
                                                   {CLONE_NEWNET, "--net"},
                                                   {CLONE_NEWNS, "--mount"},
                                                   {CLONE_NEWPID, "--pid"},
                                                   {CLONE_NEWUTS, "--uts"}};
  for (const auto &option : kOptions) {
    if (flags & option.first) out->push_back(option.second);
    flags &= ~option.first;
  }
  return flags == 0;
}

}  // namespace

// Namespaces come from unshare(1), which execs the daemon in its place, so
// the pid stays the daemon's and the start goes through the seam's spawner.
bool DaemonProcess::Start(const std::vector<std::string> &args, int unshare_flags) {
  if (pid_ > 0 || args.empty() || access(path_.c_str(), X_OK) != 0) return false;
  std::vector<std::string> words;
  if (unshare_flags) {
    words.push_back("unshare");
    if (!UnshareOptions(unshare_flags, &words)) return false;
    words.push_back("--");
    words.push_back(path_);
    words.insert(words.end(), args.begin() + 1, args.end());
  } else {
    words = args;
  }
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  ChildSpawn spawn;
  spawn.path = unshare_flags ? kUnshareProgram : path_.c_str();
  spawn.argv = argv.data();
  spawn.envp = environ;
  pid_t pid = -1;
  if (SpawnChild(spawn, &pid) != 0) return false;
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
