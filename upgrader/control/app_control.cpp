// Commands run through the device's command runner, one attempt at a time, so
// that a time-out can be told from a command that failed.
#include "app_control.h"

#include <chrono>

#include "command_runner.h"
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

int kill_apps() {
  if (cmd_run("/app/scripts/killapps.sh", 0, 0) == 0) return 0;
  vz_log_err("killapps failed!\n");
  return -1;
}

int config_to_factory() {
  vz_log_debug("%s", "config_to_factory");
  system_ex("touch /data/config_factory", 5, 1);
  system_ex("touch /data/GuideAssitant", 5, 1);
  return 0;
}
