// The daemon's signal plan and its banner; the handler OnSignal and its
// thread are in signal_thread.h.
#ifndef LINKWARDEN_SIGNAL_HANDLER_H
#define LINKWARDEN_SIGNAL_HANDLER_H

// Catches the fatal signals and SIGUSR1 (SIGTERM keeps its default action).
// Each is logged; SIGUSR1 first raises the log level to 7; then the process
// list goes to /tmp/linkwarden_exit, the configuration store is closed and
// the process ends with status 0.
void InstallSignalHandlers();

// "Init linkwarden, Version 1.0.0.103, Build at <date> <time>".
void PrintVersion();

#endif
