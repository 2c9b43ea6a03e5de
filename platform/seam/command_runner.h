/* The one way this system runs shell command lines.
 *
 * Host builds (DEVICE_SEAM) with DEVICE_ROOT set append each line, as given,
 * to $DEVICE_ROOT/var/log/commands before it runs, and run it with its
 * device paths moved under the root. A line matching an entry of
 * $DEVICE_ROOT/seam/command_results is not run: the entry's status (and
 * output, for cmd_popen) stands in for it. Lines that would change the host
 * (ifconfig, route, killall, reboot, syslogd, telnetd, ...) run only where
 * DEVICE_SANDBOX=1 says we are inside a sandbox's own namespaces; elsewhere
 * they are refused with -1 and noted in $DEVICE_ROOT/var/log/commands.refused.
 *
 * command_results: one entry per line, "STATUS<TAB>GLOB[<TAB>OUTPUT]", the
 * first entry whose fnmatch(3) pattern matches the whole line wins; OUTPUT
 * may hold \n and \t escapes.
 */
#ifndef PLATFORM_SEAM_COMMAND_RUNNER_H
#define PLATFORM_SEAM_COMMAND_RUNNER_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Runs a command line through /bin/sh and waits for it. Returns the exit
 * status (0 to 255), or -1 when it could not start, was killed by a signal or
 * outlived timeout_ms (0: no limit; the process group is then killed). A -1
 * is tried again up to `retries` more times. */
int cmd_run(const char *line, int timeout_ms, int retries);

/* popen(line, "r") through the runner; close with cmd_pclose, which returns
 * the exit status as cmd_run does. */
FILE *cmd_popen(const char *line);
int cmd_pclose(FILE *stream);

/* The line with its device paths moved under the device root (unchanged
 * without a root). Returns 0, or -1 when out is too small. */
int cmd_map_line(const char *line, char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
