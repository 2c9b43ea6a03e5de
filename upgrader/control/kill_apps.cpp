#include "command_runner.h"
#include "upgrader_control.h"
#include "vzlog.h"

int kill_apps() {
  if (cmd_run("/app/scripts/killapps.sh", 0, 0) == 0) return 0;
  vz_log_err("killapps failed!\n");
  return -1;
}
