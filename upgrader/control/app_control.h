// The applications around the run: commands with a time-out, stopping the
// applications and their factory settings.
#ifndef UPGRADER_CONTROL_APP_CONTROL_H
#define UPGRADER_CONTROL_APP_CONTROL_H

// Runs the command through the shell, each attempt limited to timeout
// seconds (0 or less: no limit); a timed-out attempt is killed and retried up
// to retries times. Returns the exit status 0..255, or -1.
int system_ex(const char *command, int timeout, int retries);

// Runs /app/scripts/killapps.sh; 0, or -1 when it did not exit with 0.
int kill_apps();

// Marks the settings for a factory reset; no caller uses it.
int config_to_factory();

#endif
