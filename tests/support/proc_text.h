// Reading /proc files of processes and threads that may end at any moment.
#ifndef TESTS_SUPPORT_PROC_TEXT_H
#define TESTS_SUPPORT_PROC_TEXT_H

#include <string>

// The whole text of the file; "" when it is gone. Plain reads: a process that
// ends mid-read makes the read fail, which a stream turns into an exception.
std::string ProcText(const std::string &path);

#endif
