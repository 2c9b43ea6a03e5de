// Interface names that may stand in a command line or an argument vector.
#ifndef PLATFORM_DHCP_IFNAME_CHECK_H
#define PLATFORM_DHCP_IFNAME_CHECK_H

#include <string>

// Copies the name from a buffer of size bytes: 1 to 15 characters of
// [A-Za-z0-9._-], NUL-terminated inside the buffer, not starting with '-'
// and not "." or "..". false for anything else.
bool ReadIfname(const char *name, int size, std::string *out);

#endif
