// Checks on address texts that reach shell command lines.
#ifndef LINKWARDEN_IPV4_CHECK_H
#define LINKWARDEN_IPV4_CHECK_H

// True for a dotted IPv4 address of four decimal parts ("192.168.1.10"),
// nothing before or after it.
bool IsDottedIpv4(const char *text);

// True for an interface name of 1 to 15 letters, digits, '.', '_' or '-',
// not starting with '-'.
bool IsSafeIfName(const char *name);

#endif
