#include "signal_thread.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "vzlog.h"

namespace {

// How long the handler of a sent signal keeps its thread still while the
// program ends; after that it returns, which lets its thread release a lock
// (syslog's) that the line may need.
constexpr int kHandOverWaitMs = 250;
// How long a thread that took a fault waits for the orderly end.
constexpr int kFaultWaitMs = 2000;

struct HandOver {
  int sig;
  int tid;
  unsigned ticket;
};

const SignalPlan *g_plan = nullptr;
int g_pipe[2] = {-1, -1};
std::atomic<unsigned> g_handed{0};
std::atomic<unsigned> g_done{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "used inside a signal handler");

bool InList(const int *list, int sig) {
  for (int i = 0; i < kMaxPlanSignals && list[i]; i++) {
    if (list[i] == sig) return true;
  }
  return false;
}

void LogLine(int sig, int tid) {
  const char *name = InList(g_plan->named, sig) ? SignalName(sig) : nullptr;
  if (name) {
    vz_log_err("Catch a signal %s, thread id %d.", name, tid);
  } else {
    vz_log_err("Catch a signal %d, thread id %d.", sig, tid);
  }
}

void *SignalThread(void *) {
  pthread_setname_np(pthread_self(), "signal");
  HandOver caught;
  for (;;) {
    ssize_t n = read(g_pipe[0], &caught, sizeof caught);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof caught)) _exit(0);
    LogLine(caught.sig, caught.tid);
    SignalOutcome outcome =
        g_plan->after_line ? g_plan->after_line(caught.sig) : SignalOutcome::kEndProgram;
    // _exit: the other threads still run, so no static destructors.
    if (outcome == SignalOutcome::kEndProgram) _exit(0);
    g_done.store(caught.ticket);
  }
  return nullptr;
}

void PauseMs(int ms) {
  timespec pause{0, ms * 1000L * 1000L};
  nanosleep(&pause, nullptr);
}

void WaitForTicket(unsigned ticket, int limit_ms) {
  for (int waited = 0; waited < limit_ms; waited++) {
    if (static_cast<int>(g_done.load() - ticket) >= 0) return;
    PauseMs(1);
  }
}

// A fault raised by the code itself (not sent by kill) must not return to
// it, and neither may abort().
bool MustNotReturn(int sig, const siginfo_t *info) {
  if (!info) return false;
  if (sig == SIGSEGV || sig == SIGBUS || sig == SIGILL) return info->si_code > 0;
  return sig == SIGABRT && info->si_pid == getpid();
}

// Async-signal-safe; a hand-over that cannot be written ends the program.
unsigned HandToThread(int sig) {
  unsigned ticket = g_handed.fetch_add(1) + 1;
  HandOver caught{sig, static_cast<int>(syscall(SYS_gettid)), ticket};
  if (write(g_pipe[1], &caught, sizeof caught) != static_cast<ssize_t>(sizeof caught)) _exit(0);
  return ticket;
}

void OnCaughtSignal(int sig, siginfo_t *info, void *) {
  int saved = errno;
  unsigned ticket = HandToThread(sig);
  if (MustNotReturn(sig, info)) {
    // Should the signal thread be stuck on a lock that this thread holds,
    // end without the line.
    WaitForTicket(ticket, kFaultWaitMs);
    _exit(0);
  }
  WaitForTicket(ticket, kHandOverWaitMs);
  errno = saved;
}

}  // namespace

const char *SignalName(int sig) {
  switch (sig) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGUSR1: return "SIGUSR1";
    case SIGSEGV: return "SIGSEGV";
    case SIGTERM: return "SIGTERM";
    default: return nullptr;
  }
}

void OnSignal(int sig) { OnCaughtSignal(sig, nullptr, nullptr); }

int StartSignalThread(const SignalPlan *plan) {
  if (!plan || g_plan) return -1;
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return -1;
  g_plan = plan;
  // The thread starts with every signal blocked, so none is handled on it.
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
  for (int i = 0; i < kMaxPlanSignals && plan->caught[i]; i++) sigaction(plan->caught[i], &action, nullptr);
  return 0;
}
