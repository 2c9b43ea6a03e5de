// Configuration and status keys read and written by the process monitor
// (sections come from cfg.h).
#ifndef TASKKEEPER_CONFIG_KEYS_H
#define TASKKEEPER_CONFIG_KEYS_H

#include "cfg.h"

// Section 9, CONFIG_SECTION_SYSTEM.
#define CONFIG_KEY_REMOTE_SYSLOG_ENABLE 46
#define CONFIG_KEY_SYSLOG_SERVER 47
#define CONFIG_KEY_PREFSD_ENABLE 97
#define CONFIG_KEY_TELNET_ENABLE 98

// Section 29, CONFIG_SECTION_STATUS.
#define STATUS_KEY_BUSY_STATUS 5
#define STATUS_KEY_MAC 16
#define STATUS_KEY_CHECK_FACTORY_STATUS 150

#endif
