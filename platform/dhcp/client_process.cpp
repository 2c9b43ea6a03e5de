#include "client_process.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>

#include "child_spawn.h"
#include "unique_fd.h"

namespace {

constexpr int kGraceMs = 2000;
constexpr int kPollMs = 10;

std::vector<char *> Pointers(const std::vector<std::string> &texts) {
  std::vector<char *> out;
  for (const auto &text : texts) out.push_back(const_cast<char *>(text.c_str()));
  out.push_back(nullptr);
  return out;
}

// true once the child is reaped or is no longer ours to reap.
bool Reaped(pid_t pid, int options) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, options);
  } while (r < 0 && errno == EINTR);
  return r == pid || (r < 0 && errno == ECHILD);
}

void SleepMs(int ms) {
  timespec ts{0, ms * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

bool ClientProcess::Start(const char *program, const std::vector<std::string> &argv,
                          const std::vector<std::string> &env) {
  if (running()) return false;
  UniqueFd null_in(open("/dev/null", O_RDONLY | O_CLOEXEC));
  UniqueFd null_out(open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!null_in.ok() || !null_out.ok()) return false;
  std::vector<char *> args = Pointers(argv);
  std::vector<char *> envp = Pointers(env);
  sigset_t all;
  sigfillset(&all);
  ChildSpawn spawn;
  spawn.path = program;
  spawn.argv = args.data();
  spawn.envp = envp.data();
  spawn.stdio[0] = null_in.get();
  spawn.stdio[1] = null_out.get();
  spawn.defaults = &all;
  spawn.new_group = true;
  pid_t pid = -1;
  if (SpawnChild(spawn, &pid) != 0) return false;
  pid_ = pid;
  return true;
}

bool ClientProcess::Alive() {
  if (running() && Reaped(pid_, WNOHANG)) pid_ = -1;
  return running();
}

void ClientProcess::Stop() {
  if (!running()) return;
  kill(pid_, SIGTERM);
  bool gone = false;
  for (int waited = 0; !gone && waited < kGraceMs; waited += kPollMs) {
    gone = Reaped(pid_, WNOHANG);
    if (!gone) SleepMs(kPollMs);
  }
  if (!gone) {
    kill(-pid_, SIGKILL);
    Reaped(pid_, 0);
  }
  pid_ = -1;
}
