#include "client_process.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attr_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup &) = delete;
  SpawnSetup &operator=(const SpawnSetup &) = delete;

  bool Prepare() {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    return posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawnattr_setpgroup(&attr_, 0) == 0 &&
           posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
           posix_spawnattr_setsigdefault(&attr_, &all) == 0 &&
           posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                POSIX_SPAWN_SETSIGDEF) == 0;
  }
  const posix_spawn_file_actions_t *actions() const { return &actions_; }
  const posix_spawnattr_t *attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

}  // namespace

bool ClientProcess::Start(const char *program, const std::vector<std::string> &argv,
                          const std::vector<std::string> &env) {
  if (running()) return false;
  SpawnSetup setup;
  if (!setup.Prepare()) return false;
  std::vector<char *> args = Pointers(argv);
  std::vector<char *> envp = Pointers(env);
  pid_t pid = -1;
  if (posix_spawn(&pid, program, setup.actions(), setup.attr(), args.data(), envp.data()) != 0) {
    return false;
  }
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
