// Starting and killing the table's programs.
#ifndef TASKKEEPER_PROCESS_CONTROL_H
#define TASKKEEPER_PROCESS_CONTROL_H

// Runs the row's command unless it is disabled or was started fewer than 10
// ticks ago; returns 0.
int StartProcess(int index);
// StartProcess; true when the row's command ran and did not fail.
bool TryStartProcess(int index);
// Re-evaluates the row's enable rule and starts it when wanted and not running.
void UpdateProcess(int index);
// SIGKILL, up to 5 tries 0.5 s apart; 0 when sent, -1 otherwise (pid <= 1: -1).
int RetryKillProcess(int pid);

#endif
