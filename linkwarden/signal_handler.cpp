#include "signal_handler.h"

#include <csignal>

#include "cfg.h"
#include "signal_thread.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

constexpr const char *kProgramName = "linkwarden";
constexpr const char *kVersion = "1.0.0.103";
constexpr int kDebugLevel = 7;

SignalOutcome AfterSignalLine(int sig) {
  if (sig == SIGUSR1) vz_log_reset_level(kDebugLevel);
  vz_system_ex("ps > /tmp/linkwarden_exit", 5, 0);
  cfg_finit();
  return SignalOutcome::kEndProgram;
}

constexpr SignalPlan kSignalPlan = {
    {SIGINT, SIGSEGV, SIGILL, SIGHUP, SIGQUIT, SIGABRT, SIGBUS, SIGUSR1},
    {SIGINT, SIGSEGV, SIGILL, SIGHUP, SIGQUIT, SIGABRT, SIGBUS, SIGUSR1},
    AfterSignalLine};

}  // namespace

void InstallSignalHandlers() { StartSignalThread(&kSignalPlan); }

void PrintVersion() {
  vz_log_info("Init %s, Version %s, Build at %s %s", kProgramName, kVersion, __DATE__, __TIME__);
}
