// Checks on address and interface texts that reach command lines.
#ifndef PLATFORM_NETOPS_IPV4_CHECK_H
#define PLATFORM_NETOPS_IPV4_CHECK_H

// Exactly four decimal parts 0-255 ("192.168.1.10") with no sign, space or
// leading zero beyond a lone "0"; nothing before or after them.
bool IsDottedIpv4(const char *text);
// An interface name of 1 to 15 letters, digits, '.', '_' or '-' that does
// not begin with '-' and is not "." or ".." ("br0", "br0.20", "wlan0").
bool IsInterfaceName(const char *text);

#endif
