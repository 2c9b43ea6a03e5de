// What the monitor reads about one process from /proc.
#ifndef TASKKEEPER_PROC_FILES_H
#define TASKKEEPER_PROC_FILES_H

#include <stddef.h>
#include <stdint.h>

// Process states of GetProcessState.
enum {
  PROCESS_STATE_RUNNING = 0,
  PROCESS_STATE_SLEEPING = 1,
  PROCESS_STATE_DISK_SLEEP = 2,
  PROCESS_STATE_STOPPED = 4,
  PROCESS_STATE_TRACING_STOP = 8,
  PROCESS_STATE_ZOMBIE = 16,
  PROCESS_STATE_DEAD = 32,
  PROCESS_STATE_DEAD_LOWER = 64,
  PROCESS_STATE_WAKEKILL = 128,
  PROCESS_STATE_WAKING = 256
};

// The part after the last '/', or the whole text.
const char *GetBaseName(const char *text);

// The printable command line (arguments joined by single blanks) of pid, or
// fallback when it cannot be read. Host builds show the device's own paths:
// a leading device root is taken off each word, so programs started from
// $DEVICE_ROOT/app/bin read as /app/bin.
void ReadCmdLine(char *buf, size_t size, unsigned pid, const char *fallback);

// Virtual size in KB (field 23 of the stat line); 0 when unreadable.
uint32_t GetProcessVmSize(unsigned pid);

// The state named on the "State:" line of the status file, or -1.
int GetProcessState(int pid);

// Number after "Threads:" in the status file, or -1 when it is not there.
int GetProcessThreadCount(unsigned pid);

// Entries of /proc/<pid>/fd (0 when the folder cannot be read).
int CountOpenFds(unsigned pid);

#endif
