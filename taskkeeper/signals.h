// The process monitor's signal plan and its banner; the handler OnSignal
// and its thread are in signal_thread.h.
#ifndef TASKKEEPER_SIGNALS_H
#define TASKKEEPER_SIGNALS_H

// Catches the fatal signals, SIGTERM and SIGUSR1. Each is logged; SIGUSR1
// then sets the log level to 7 and the program goes on; every other closes
// the configuration store and ends the process with status 0. 0, or -1
// without the signal thread.
int InstallSignalHandlers(void);
void PrintVersion(void);

#endif
