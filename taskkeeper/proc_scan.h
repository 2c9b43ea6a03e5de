// Learning the process ids of the table's rows from /proc.
#ifndef TASKKEEPER_PROC_SCAN_H
#define TASKKEEPER_PROC_SCAN_H

// Forgets every row's pid and learns them again from the command lines of
// all processes. Leaves /proc as the working directory.
void ScanProcessPids(void);

// Which row, if any, a printable command line belongs to; -1 for none.
// Rows that already hold a pid are passed over (syslogd's excepted).
int MatchProcessRow(const char *cmdline);

#endif
