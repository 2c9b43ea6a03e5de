#include <csignal>

#include "signal_thread.h"
#include "upgrader_control.h"

namespace {

// SIGHUP has no text of its own here: it is logged by number. Nothing is
// unlocked or restored.
constexpr SignalPlan kSignalPlan = {
    {SIGINT, SIGILL, SIGHUP, SIGQUIT, SIGABRT, SIGBUS},
    {SIGINT, SIGILL, SIGQUIT, SIGABRT, SIGBUS},
    nullptr};

}  // namespace

void InstallSignalHandlers() { StartSignalThread(&kSignalPlan); }
