// Signals of the process monitor and its banner.
#ifndef TASKKEEPER_SIGNALS_H
#define TASKKEEPER_SIGNALS_H

// Run for each caught signal: hands it to the thread "signal", which logs
// it and, for all but SIGUSR1 (log level 7, the program goes on), closes the
// configuration store and exits with status 0. A fault that the program
// raised itself does not return from its handler.
void OnSignal(int sig);
// Starts the thread "signal" and installs OnSignal; 0, or -1 without thread.
int InstallSignalHandlers(void);
void PrintVersion(void);

#endif
