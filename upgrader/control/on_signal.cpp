#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include "upgrader_control.h"
#include "vzlog.h"

namespace {

const char *SignalText(int signal) {
  switch (signal) {
    case SIGINT: return "Catch a signal SIGINT, thread id %d.";
    case SIGQUIT: return "Catch a signal SIGQUIT, thread id %d.";
    case SIGILL: return "Catch a signal SIGILL, thread id %d.";
    case SIGABRT: return "Catch a signal SIGABRT, thread id %d.";
    case SIGBUS: return "Catch a signal SIGBUS, thread id %d.";
    default: return nullptr;
  }
}

}  // namespace

// The upgrader's one thread runs the handler; the log line and the exit are
// all it does, as the run holds nothing that must be given back.
void OnSignal(int signal) {
  int tid = static_cast<int>(syscall(SYS_gettid));
  if (const char *text = SignalText(signal))
    vz_log_err(text, tid);
  else
    vz_log_err("Catch a signal %d, thread id %d.", signal, tid);
  exit(0);
}

void InstallSignalHandlers() {
  for (int s : {SIGINT, SIGILL, SIGHUP, SIGQUIT, SIGABRT, SIGBUS}) signal(s, OnSignal);
}
