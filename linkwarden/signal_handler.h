// The daemon's fatal-signal handler and its banner.
#ifndef LINKWARDEN_SIGNAL_HANDLER_H
#define LINKWARDEN_SIGNAL_HANDLER_H

// Logs the signal, writes the process list to /tmp/linkwarden_exit, closes
// the configuration store and ends the process with status 0. SIGUSR1 first
// raises the log level to 7.
void OnSignal(int sig);

// Installs OnSignal for the fatal signals and SIGUSR1 (SIGTERM keeps its
// default action).
void InstallSignalHandlers();

// "Init linkwarden, Version 1.0.0.103, Build at <date> <time>".
void PrintVersion();

#endif
