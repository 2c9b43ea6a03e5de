// Process and board control of the upgrader's run: the board, the
// applications, the hand-over and the fatal signals.
#ifndef UPGRADER_CONTROL_UPGRADER_CONTROL_H
#define UPGRADER_CONTROL_UPGRADER_CONTROL_H

#include "app_control.h"
#include "board_control.h"
#include "hand_over.h"

// Installs OnSignal (signal_thread.h) for SIGINT, SIGILL, SIGHUP, SIGQUIT,
// SIGABRT and SIGBUS: each is logged and ends the program with status 0.
void InstallSignalHandlers();

#endif
