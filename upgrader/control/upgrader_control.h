// Process and board control of the upgrader's run: the board, the
// applications, the hand-over and the fatal signals.
#ifndef UPGRADER_CONTROL_UPGRADER_CONTROL_H
#define UPGRADER_CONTROL_UPGRADER_CONTROL_H

#include "app_control.h"
#include "board_control.h"
#include "hand_over.h"

// Logs the signal and exits with status 0.
void OnSignal(int signal);
// Installs OnSignal for SIGINT, SIGILL, SIGHUP, SIGQUIT, SIGABRT and SIGBUS.
void InstallSignalHandlers();

#endif
