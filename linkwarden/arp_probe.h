// The ARP probe: asks the LAN whether another host already holds an IPv4
// address before the daemon puts it on an interface.
#ifndef LINKWARDEN_ARP_PROBE_H
#define LINKWARDEN_ARP_PROBE_H

#include <stdint.h>

// 1 when no host answers a probe for ip (dotted text) on ifname, or on the
// interface of GetIfName when ifname is null; 0 when one does, and for a
// null ip. An interface that cannot be read counts as free.
int IsIpFree(const char *ip, const char *ifname);

// The interface's index, IPv4 address (network byte order; 0 when it has
// none, addr may be null) and hardware address; 0, or -1 when the interface
// cannot be read.
int read_interface(const char *ifname, int *ifindex, uint32_t *addr, unsigned char mac[6]);

// Sends one ARP request for probed from own/mac on ifname and listens 2 s
// for another host that uses the address (any request or reply from it) or
// probes it too. 1 none, 0 one did or the wait failed, -1 no socket.
int ArpProbe(uint32_t probed, uint32_t own, const unsigned char mac[6], const char *ifname);

#endif
