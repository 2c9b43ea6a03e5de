// Commands run through the device's command runner, one attempt at a time, so
// that a time-out can be told from a command that failed.
#include <sys/time.h>

#include <chrono>

#include "command_runner.h"
#include "upgrader_control.h"
#include "vzlog.h"

int system_ex(const char *command, int timeout, int retries) {
  if (!command) return -1;
  if (retries < 0) retries = 0;
  int timeout_ms = timeout > 0 ? timeout * 1000 : 0;
  int status = -1;
  for (int attempt = 0; attempt <= retries; attempt++) {
    auto started = std::chrono::steady_clock::now();
    status = cmd_run(command, timeout_ms, 0);
    auto ran = std::chrono::steady_clock::now() - started;
    bool timed_out = status == -1 && timeout_ms > 0 && ran >= std::chrono::milliseconds(timeout_ms);
    if (!timed_out) break;
    vz_log_warn("%s:%s retry %d times...", "system_ex", command, attempt - 1);
  }
  return status;
}
