// Runs test code in a forked child, for what must not touch the test process
// (its namespaces, its uid, its signal state).
#ifndef TESTS_SUPPORT_CHILD_PROCESS_H
#define TESTS_SUPPORT_CHILD_PROCESS_H

#include <functional>
#include <string>

// Runs body in a forked child and returns the failure text it returned, ""
// when it passed; a child that ended abnormally adds its status.
std::string RunInChild(const std::function<std::string()> &body);

#endif
