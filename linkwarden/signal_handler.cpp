#include "signal_handler.h"

#include <csignal>
#include <unistd.h>

#include "cfg.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

constexpr const char *kProgramName = "linkwarden";
constexpr const char *kVersion = "1.0.0.103";
constexpr int kDebugLevel = 7;

const int kCaughtSignals[] = {SIGINT, SIGSEGV, SIGILL, SIGHUP, SIGQUIT, SIGABRT, SIGBUS, SIGUSR1};

void LogSignal(int sig, int tid) {
  switch (sig) {
    case SIGHUP: vz_log_err("Catch a signal SIGHUP, thread id %d.", tid); break;
    case SIGINT: vz_log_err("Catch a signal SIGINT, thread id %d.", tid); break;
    case SIGQUIT: vz_log_err("Catch a signal SIGQUIT, thread id %d.", tid); break;
    case SIGILL: vz_log_err("Catch a signal SIGILL, thread id %d.", tid); break;
    case SIGABRT: vz_log_err("Catch a signal SIGABRT, thread id %d.", tid); break;
    case SIGBUS: vz_log_err("Catch a signal SIGBUS, thread id %d.", tid); break;
    case SIGSEGV: vz_log_err("Catch a signal SIGSEGV, thread id %d.", tid); break;
    case SIGUSR1: vz_log_err("Catch a signal SIGUSR1, thread id %d.", tid); break;
    default: vz_log_err("Catch a signal %d, thread id %d.", sig, tid); break;
  }
}

}  // namespace

void OnSignal(int sig) {
  LogSignal(sig, vz_thread_gettid());
  if (sig == SIGUSR1) vz_log_reset_level(kDebugLevel);
  vz_system_ex("ps > /tmp/linkwarden_exit", 5, 0);
  cfg_finit();
  // _exit: the other threads still run, so no static destructors.
  _exit(0);
}

void InstallSignalHandlers() {
  for (int sig : kCaughtSignals) signal(sig, OnSignal);
}

void PrintVersion() {
  vz_log_info("Init %s, Version %s, Build at %s %s", kProgramName, kVersion, __DATE__, __TIME__);
}
