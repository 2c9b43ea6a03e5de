#include "board_control.h"

#include <unistd.h>

#include <cstdio>

#include "app_control.h"
#include "device_reboot.h"
#include "run_pause.h"
#include "vzlog.h"

int CloseWatchDog(int seconds) {
  char command[128];
  snprintf(command, sizeof command, "echo %d > /proc/misc_zu0/watchdog_time", seconds);
  int r = system_ex(command, 10, 1);
  vz_log_err("%s %d:system_ex(%s) ret=%d", "CloseWatchDog", 222, command, r);
  return r;
}

void reboot_device() {
  vz_log_debug("%s level:%d", "set_bklight", 0);
  if (device_set_backlight(0) == -1) vz_log_err("open %s failed.\n", "/dev/zumisc");
  sync();
  upgrader_pause(1);
  device_reboot();
}
