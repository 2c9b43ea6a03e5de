#include <cstdio>

#include "upgrader_control.h"
#include "vzlog.h"

int CloseWatchDog(int seconds) {
  char command[128];
  snprintf(command, sizeof command, "echo %d > /proc/misc_zu0/watchdog_time", seconds);
  int r = system_ex(command, 10, 1);
  vz_log_err("%s %d:system_ex(%s) ret=%d", "CloseWatchDog", 222, command, r);
  return r;
}
