/* The board's restart and its backlight. Host builds (DEVICE_SEAM) never
 * restart the host: with a device root the restart appends "reboot" to
 * $DEVICE_ROOT/var/log/reboot and returns 0; without one it is refused with
 * -1. Usable from C and C++. */
#ifndef PLATFORM_REBOOT_DEVICE_REBOOT_H
#define PLATFORM_REBOOT_DEVICE_REBOOT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Returns only when the restart was refused or recorded: -1 or 0. */
int device_reboot(void);

/* Sets the backlight level through the misc driver /dev/zumisc (a device
 * path). 0, -1 when the driver cannot be opened, -2 when it refused. */
int device_set_backlight(int level);

#ifdef __cplusplus
}
#endif

#endif
