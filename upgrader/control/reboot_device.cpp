#include <unistd.h>

#include "device_reboot.h"
#include "run_pause.h"
#include "upgrader_control.h"
#include "vzlog.h"

void reboot_device() {
  vz_log_debug("%s level:%d", "set_bklight", 0);
  if (device_set_backlight(0) == -1) vz_log_err("open %s failed.\n", "/dev/zumisc");
  sync();
  upgrader_pause(1);
  device_reboot();
}
