// Learning the process ids of the table's rows from /proc.
#ifndef TASKKEEPER_PROC_SCAN_H
#define TASKKEEPER_PROC_SCAN_H

// Forgets every row's pid and learns them again from the command lines of
// all processes.
void ScanProcessPids(void);

// Scans again, a few milliseconds apart and for a bounded time, until every
// row marked in started has a pid.
void LearnStartedPids(const bool started[]);

// The process that a scan would give the row, without touching the table
// (no lock needed); 0 for none.
int FindRowProcess(int index);

// Which row, if any, a printable command line belongs to; -1 for none.
// Rows that already hold a pid are passed over (syslogd's excepted).
int MatchProcessRow(const char *cmdline);

#endif
