#include "device_reboot.h"

#include <sys/reboot.h>

#include "device_root.h"

int device_reboot(void) {
#ifdef DEVICE_SEAM
  if (!devroot_get()) return -1;
  devroot_append_line("/var/log/reboot", "reboot");
  return 0;
#else
  return reboot(RB_AUTOBOOT);
#endif
}
