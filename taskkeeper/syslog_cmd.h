// The syslogd command line of row 9, following the remote-syslog settings.
#ifndef TASKKEEPER_SYSLOG_CMD_H
#define TASKKEEPER_SYSLOG_CMD_H

#include <stddef.h>

int IsRemoteSyslogEnabled(void);
// 9/47 into buf (at most size - 1 characters); returns 0.
int GetSyslogServer(char *buf, int size);
// Rebuilds row 9's command from 9/46 and 9/47; returns 0.
int BuildSyslogCmd(void);

// 1 when the text is an IPv4 address, a host name or a bracketed IPv6
// address, each with an optional ":port" (1-65535); else 0.
int IsValidSyslogServer(const char *server);

#endif
