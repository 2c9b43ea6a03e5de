// A DHCP client that an earlier process of the engine left running on the
// interface (e.g. after a crash), found through the client's pid file.
#ifndef PLATFORM_DHCP_STALE_CLIENT_H
#define PLATFORM_DHCP_STALE_CLIENT_H

#include <string>

// Stops the process named in pid_file when it is a client started by an
// engine (its environment names the engine's socket); removes the file.
void StopStaleClient(const std::string &pid_file);

#endif
