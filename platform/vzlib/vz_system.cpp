// Command lines of the utility library, through the device's command runner.
#include "vzlib.h"

#include <climits>

#include "command_runner.h"

namespace {

int ToMilliseconds(int count, int unit_ms) {
  if (count <= 0) return 0;  // no limit
  if (count > INT_MAX / unit_ms) return INT_MAX;
  return count * unit_ms;
}

int Run(const char *command, int timeout_ms, int retries) {
  if (!command) return -1;
  return cmd_run(command, timeout_ms, retries > 0 ? retries : 0);
}

}  // namespace

extern "C" {

int vz_system_ex(const char *command, int timeout_seconds, int retries) {
  return Run(command, ToMilliseconds(timeout_seconds, 1000), retries);
}

int vz_system_100ms_ex(const char *command, int timeout_100ms, int retries) {
  return Run(command, ToMilliseconds(timeout_100ms, 100), retries);
}

}  // extern "C"
