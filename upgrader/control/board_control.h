// The board around the run: its watchdog and its restart.
#ifndef UPGRADER_CONTROL_BOARD_CONTROL_H
#define UPGRADER_CONTROL_BOARD_CONTROL_H

// Writes the board's watchdog time; returns system_ex's result.
int CloseWatchDog(int seconds);

// Backlight off, sync and restart; returns only when the restart was refused.
void reboot_device();

#endif
