// Checks for test bodies that return "" or the failure (RunInNetns,
// RunInSandbox).
#ifndef TESTS_SUPPORT_REQUIRE_H
#define TESTS_SUPPORT_REQUIRE_H

#include <string>

#define REQUIRE(cond, what)                               \
  do {                                                    \
    if (!(cond)) return std::string("failed: ") + (what); \
  } while (0)

#define RETURN_IF_FAILED(expr)              \
  do {                                      \
    std::string failure_ = (expr);          \
    if (!failure_.empty()) return failure_; \
  } while (0)

#endif
