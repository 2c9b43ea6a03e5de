// Interface operations as shell command lines: each checks its values and
// writes its one line into buf; the caller runs it with its own runner,
// time-out and retries. The lines are the device's own, byte for byte.
#ifndef PLATFORM_NETOPS_NET_OPS_H
#define PLATFORM_NETOPS_NET_OPS_H

#include <cstddef>

// kNetOk when the line stands in buf; else what was refused, buf empty.
enum NetOpResult {
  kNetOk = 0,
  kNetBadInterface,
  kNetBadAddress,
  kNetBadNetmask,
  kNetBadGateway,
  kNetTooLong,
};

// "ifconfig IF 0.0.0.1"
NetOpResult NetClearAddress(const char *ifname, char *buf, size_t size);
// "ifconfig IF up" or "ifconfig IF down"
NetOpResult NetSetLink(const char *ifname, bool up, char *buf, size_t size);
// "/sbin/ifconfig IF ADDR"
NetOpResult NetSetAddress(const char *ifname, const char *ip, char *buf, size_t size);
// "/sbin/ifconfig IF netmask MASK"
NetOpResult NetSetNetmask(const char *ifname, const char *mask, char *buf, size_t size);
// "ifconfig IF ADDR netmask MASK"
NetOpResult NetSetAddressWithMask(const char *ifname, const char *ip, const char *mask, char *buf,
                                  size_t size);
// "/sbin/ifconfig IF ADDR netmask MASK up"
NetOpResult NetSetAddressWithMaskUp(const char *ifname, const char *ip, const char *mask,
                                    char *buf, size_t size);
// "route add default gw GW", with " dev IF" when ifname is not null.
NetOpResult NetAddDefaultRoute(const char *gateway, const char *ifname, char *buf, size_t size);
// "route del default dev IF"
NetOpResult NetDeleteDefaultRoute(const char *ifname, char *buf, size_t size);

#endif
