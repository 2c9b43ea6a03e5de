// The monitor's status file $DEVICE_ROOT/var/run/sysmon/<pid>.
#ifndef PLATFORM_SYSMON_STATUS_FILE_H
#define PLATFORM_SYSMON_STATUS_FILE_H

#include <string>

// True when this build and environment keep a status file.
bool SysmonStatusFileEnabled();
// Replaces the file's contents as a whole; false on failure.
bool SysmonWriteStatusFile(const std::string &text);

#endif
