// Dotted IPv4 texts from network-order addresses.
#ifndef PLATFORM_DHCP_IPV4_TEXT_H
#define PLATFORM_DHCP_IPV4_TEXT_H

#include <cstddef>
#include <cstdint>

// Formats a network-order address; false when out is too small.
bool FormatIpv4(uint32_t network_order, char *out, size_t size);

// A netmask whose one bits are contiguous from the top (0 included).
bool IsContiguousMask(uint32_t network_order);

#endif
