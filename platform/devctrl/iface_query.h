// Interface facts from the kernel of our own network namespace.
#ifndef PLATFORM_DEVCTRL_IFACE_QUERY_H
#define PLATFORM_DEVCTRL_IFACE_QUERY_H

#include <cstddef>
#include <cstdint>

// The interface's flags (IFF_*); false when it does not exist.
bool IfaceFlags(const char *name, int *flags);

enum class IfaceAddress { kAddress, kNetmask };
// The interface's IPv4 address or netmask as dotted text; out is empty on failure.
bool IfaceAddressText(const char *name, IfaceAddress which, char *out, size_t size);

// The interface's index, IPv4 address (network byte order) and hardware
// address; false when the kernel has none.
bool IfaceIndex(const char *name, int *index);
bool IfaceIpv4(const char *name, uint32_t *addr);
bool IfaceHwAddr(const char *name, unsigned char mac[6]);

#endif
