// The kernel's IPv4 routing table in the text form of /proc/net/route.
#ifndef PLATFORM_DEVCTRL_ROUTE_TABLE_H
#define PLATFORM_DEVCTRL_ROUTE_TABLE_H

#include <cstddef>

// The gateway of ifname's default route (the one of lowest metric) in
// route_text, as dotted text; false (out empty) when there is none.
bool FindDefaultGateway(const char *route_text, const char *ifname, char *out, size_t size);

#endif
