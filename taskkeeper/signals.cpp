#include "signals.h"

#include <csignal>

#include "cfg.h"
#include "signal_thread.h"
#include "vzlog.h"

namespace {

constexpr const char *kProgramName = "taskkeeper";
constexpr const char *kVersion = "1.0.0.59";
constexpr int kDebugLevel = 7;

SignalOutcome AfterSignalLine(int sig) {
  if (sig == SIGUSR1) {
    vz_log_reset_level(kDebugLevel);
    return SignalOutcome::kGoOn;
  }
  cfg_finit();
  return SignalOutcome::kEndProgram;
}

constexpr SignalPlan kSignalPlan = {
    {SIGINT, SIGSEGV, SIGILL, SIGHUP, SIGQUIT, SIGABRT, SIGBUS, SIGTERM, SIGUSR1},
    {SIGINT, SIGSEGV, SIGILL, SIGHUP, SIGQUIT, SIGABRT, SIGBUS, SIGTERM, SIGUSR1},
    AfterSignalLine};

}  // namespace

int InstallSignalHandlers(void) { return StartSignalThread(&kSignalPlan); }

void PrintVersion(void) {
  vz_log_info("Init %s, Version %s, Build at %s %s", kProgramName, kVersion, __DATE__, __TIME__);
}
