// Dotted IPv4 texts: strict checks and formatting.
#ifndef PLATFORM_DHCP_IPV4_TEXT_H
#define PLATFORM_DHCP_IPV4_TEXT_H

#include <cstddef>
#include <cstdint>

// Exactly four decimal parts 0-255 with no sign, space or leading zero
// beyond a lone "0"; nothing else.
bool IsDottedIpv4(const char *text);

// Formats a network-order address; false when out is too small.
bool FormatIpv4(uint32_t network_order, char *out, size_t size);

// A netmask whose one bits are contiguous from the top (0 included).
bool IsContiguousMask(uint32_t network_order);

#endif
