// The programs' fatal-signal path. The handler only hands the signal and
// the id of the thread that took it to the thread "signal", which logs
// "Catch a signal ..., thread id %d." and runs the program's steps: a signal
// that lands while its thread is inside syslog or holds a lock never waits
// on that thread.
#ifndef RUNTIME_DAEMON_SIGNAL_THREAD_H
#define RUNTIME_DAEMON_SIGNAL_THREAD_H

enum class SignalOutcome { kEndProgram, kGoOn };

constexpr int kMaxPlanSignals = 16;

struct SignalPlan {
  // The caught signals, ended by 0.
  int caught[kMaxPlanSignals];
  // Those of them logged by name ("Catch a signal SIGINT, ..."), ended by 0;
  // the others are logged by number.
  int named[kMaxPlanSignals];
  // Runs on the thread "signal" after the line; null ends the program.
  // The program ends with status 0 on kEndProgram.
  SignalOutcome (*after_line)(int sig);
};

// Starts the thread "signal", then installs OnSignal for the plan's signals;
// 0, or -1 when the thread could not start (nothing is installed then).
// The plan must outlive the program.
int StartSignalThread(const SignalPlan *plan);

// The installed handler: hands sig over with the calling thread's id and
// waits a moment for the thread "signal" to end the program. A fault that
// the program raised itself does not return.
void OnSignal(int sig);

// "SIGINT" for a signal that has its own text, else null.
const char *SignalName(int sig);

#endif
