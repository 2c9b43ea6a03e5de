// Interface facts from the kernel of our own network namespace.
#ifndef PLATFORM_DEVCTRL_IFACE_QUERY_H
#define PLATFORM_DEVCTRL_IFACE_QUERY_H

#include <cstddef>

// 1..15 characters of letters, digits, '.', '_' and '-': safe in a command line.
bool IfaceNameValid(const char *name);

// The interface's flags (IFF_*); false when it does not exist.
bool IfaceFlags(const char *name, int *flags);

enum class IfaceAddress { kAddress, kNetmask };
// The interface's IPv4 address or netmask as dotted text; out is empty on failure.
bool IfaceAddressText(const char *name, IfaceAddress which, char *out, size_t size);

#endif
