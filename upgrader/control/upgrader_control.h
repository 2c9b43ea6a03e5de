// Process and board control of the upgrader's run: commands with a time-out,
// the watchdog time, stopping the applications, the restart, the hand-over to
// another upgrader, the staging segment and the fatal signals.
#ifndef UPGRADER_CONTROL_UPGRADER_CONTROL_H
#define UPGRADER_CONTROL_UPGRADER_CONTROL_H

// Runs the command through the shell, each attempt limited to timeout
// seconds (0 or less: no limit); a timed-out attempt is killed and retried up
// to retries times. Returns the exit status 0..255, or -1.
int system_ex(const char *command, int timeout, int retries);

// Writes the board's watchdog time; returns system_ex's result.
int CloseWatchDog(int seconds);

// Runs /app/scripts/killapps.sh; 0, or -1 when it did not exit with 0.
int kill_apps();

// Backlight off, sync and restart; returns only when the restart was refused.
void reboot_device();

// Starts /tmp/upgrader_tool (with rom_arg when not null) when this run wrote
// it and it carries another version than ours. 0 when started, else -1.
int upgrader_tool_check(const char *program_path, const char *rom_arg);

// Attaches an existing staging segment (0x1079B first, then 0xA130); the
// segment's size in *size when size is not null. NULL when none.
void *attach_rom_shm(unsigned long *size = nullptr);

// Installs OnSignal (signal_thread.h) for SIGINT, SIGILL, SIGHUP, SIGQUIT,
// SIGABRT and SIGBUS: each is logged and ends the program with status 0.
void InstallSignalHandlers();

int config_to_factory();

#endif
