#include "signals.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "cfg.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

constexpr const char *kProgramName = "taskkeeper";
constexpr const char *kVersion = "1.0.0.59";
constexpr int kDebugLevel = 7;
// How long a thread that took a fatal signal waits for the orderly exit.
constexpr int kFatalWaitMs = 2000;

const int kCaughtSignals[] = {SIGINT, SIGSEGV, SIGILL, SIGHUP, SIGQUIT,
                              SIGABRT, SIGBUS, SIGTERM, SIGUSR1};

int g_signal_pipe[2] = {-1, -1};

struct Caught {
  int sig;
  int tid;
};

void LogSignal(int sig, int tid) {
  switch (sig) {
    case SIGHUP: vz_log_err("Catch a signal SIGHUP, thread id %d.", tid); break;
    case SIGINT: vz_log_err("Catch a signal SIGINT, thread id %d.", tid); break;
    case SIGQUIT: vz_log_err("Catch a signal SIGQUIT, thread id %d.", tid); break;
    case SIGILL: vz_log_err("Catch a signal SIGILL, thread id %d.", tid); break;
    case SIGABRT: vz_log_err("Catch a signal SIGABRT, thread id %d.", tid); break;
    case SIGBUS: vz_log_err("Catch a signal SIGBUS, thread id %d.", tid); break;
    case SIGUSR1: vz_log_err("Catch a signal SIGUSR1, thread id %d.", tid); break;
    case SIGSEGV: vz_log_err("Catch a signal SIGSEGV, thread id %d.", tid); break;
    case SIGTERM: vz_log_err("Catch a signal SIGTERM, thread id %d.", tid); break;
    default: vz_log_err("Catch a signal %d, thread id %d.", sig, tid); break;
  }
}

// Logging and closing the store are not safe inside a handler that may
// have interrupted them, so this thread does that work.
void *SignalThread(void *) {
  pthread_setname_np(pthread_self(), "signal");
  Caught caught;
  for (;;) {
    ssize_t n = read(g_signal_pipe[0], &caught, sizeof caught);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof caught)) _exit(0);
    LogSignal(caught.sig, caught.tid);
    if (caught.sig == SIGUSR1) {
      vz_log_reset_level(kDebugLevel);
      continue;
    }
    cfg_finit();
    // _exit: the loop and the IPC reader still run, so no static destructors.
    _exit(0);
  }
  return nullptr;
}

// A fault raised by the code itself (not sent by kill) must not return to it,
// and neither may abort().
bool MustNotReturn(int sig, const siginfo_t *info) {
  if (!info) return false;
  if (sig == SIGSEGV || sig == SIGBUS || sig == SIGILL) return info->si_code > 0;
  return sig == SIGABRT && info->si_pid == getpid();
}

void OnCaughtSignal(int sig, siginfo_t *info, void *) {
  OnSignal(sig);
  if (!MustNotReturn(sig, info)) return;
  // The signal thread ends the process; should it be stuck on a lock that
  // the faulting thread holds, end without the log line.
  timespec pause{0, 10 * 1000 * 1000};
  for (int waited = 0; waited < kFatalWaitMs; waited += 10) nanosleep(&pause, nullptr);
  _exit(0);
}

}  // namespace

void OnSignal(int sig) {
  int saved = errno;
  Caught caught{sig, vz_thread_gettid()};
  ssize_t n = write(g_signal_pipe[1], &caught, sizeof caught);
  errno = saved;
  // The signal thread does the rest; returning lets an interrupted thread
  // release any lock that the signal thread needs for its log line.
  if (n != static_cast<ssize_t>(sizeof caught)) _exit(0);
}

int InstallSignalHandlers(void) {
  if (pipe2(g_signal_pipe, O_CLOEXEC) != 0) return -1;
  // The thread starts with every signal blocked, so none is ever handled on it.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  pthread_t thread;
  int rc = pthread_create(&thread, nullptr, SignalThread, nullptr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (rc != 0) return -1;
  pthread_detach(thread);
  struct sigaction action = {};
  action.sa_sigaction = OnCaughtSignal;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int sig : kCaughtSignals) sigaction(sig, &action, nullptr);
  return 0;
}

void PrintVersion(void) {
  vz_log_info("Init %s, Version %s, Build at %s %s", kProgramName, kVersion, __DATE__, __TIME__);
}
