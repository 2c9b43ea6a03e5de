// Replaces the system's DNS server list (a resolv.conf file).
#ifndef PLATFORM_NETOPS_RESOLV_WRITER_H
#define PLATFORM_NETOPS_RESOLV_WRITER_H

#include <string>
#include <vector>

// "nameserver <address>" per server, written whole: into a new file beside
// the target (the file a symbolic link points to, when it is one), then
// renamed over it. false on any failure (the old file then stays).
bool WriteResolvConf(const char *host_path, const std::vector<std::string> &servers);

#endif
