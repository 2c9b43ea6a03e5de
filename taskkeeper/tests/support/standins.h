// Stand-ins of the device's programs under a test's device root, and the
// table's state around a test.
#ifndef TASKKEEPER_TESTS_STANDINS_H
#define TASKKEEPER_TESTS_STANDINS_H

#include <string>
#include <sys/types.h>
#include <vector>

#include "temp_root.h"

// Path of the stand-in program.
std::string StandinProgram();

// Links $ROOT/app/bin/<name> to the stand-in for each program of the table
// (all but syslogd and telnetd, which are scripted).
void InstallStandins(const TempRoot &root);

// Pid that the stand-in logged as started last, or 0.
pid_t StandinPid(const TempRoot &root, const std::string &name);
// Waits for a line of the stand-in's log containing text.
bool StandinLogged(const TempRoot &root, const std::string &name, const std::string &text,
                   int timeout_ms = 3000);
std::vector<std::string> StandinLines(const TempRoot &root, const std::string &name);
// Appends a control line ("exit", "grow 4096", "threads 50", "fds 10").
void TellStandin(const TempRoot &root, const std::string &name, const std::string &line);

// Reaps every ended child (the stand-ins are ours: the test is a subreaper).
void ReapExited();
// Kills every stand-in that logged under the root, then reaps them.
void KillStandins(const TempRoot &root);

// Kills pid and waits until it has left /proc.
void KillAndReap(pid_t pid);

// Lines of the command journal.
std::vector<std::string> Journal(const TempRoot &root);
// Journal lines of program starts (those ending in "&").
std::vector<std::string> JournalStarts(const TempRoot &root);
// Journal lines equal to line.
int JournalCount(const TempRoot &root, const std::string &line);

// The table, flags and mutex as at program start.
void ResetMonitorState();

// Execs the stand-in with the given argv (argv[0] included) as a child.
pid_t SpawnStandin(const std::vector<std::string> &argv);

#endif
