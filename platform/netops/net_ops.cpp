#include "net_ops.h"

#include <cstdarg>
#include <cstdio>

#include "ipv4_check.h"

namespace {

NetOpResult Refuse(char *buf, size_t size, NetOpResult why) {
  if (buf && size > 0) buf[0] = '\0';
  return why;
}

NetOpResult Format(char *buf, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
NetOpResult Format(char *buf, size_t size, const char *format, ...) {
  if (!buf || size == 0) return kNetTooLong;
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buf, size, format, args);
  va_end(args);
  if (n < 0 || static_cast<size_t>(n) >= size) return Refuse(buf, size, kNetTooLong);
  return kNetOk;
}

NetOpResult Iface(const char *ifname) { return IsInterfaceName(ifname) ? kNetOk : kNetBadInterface; }
NetOpResult Ip(const char *text, NetOpResult bad) { return IsDottedIpv4(text) ? kNetOk : bad; }
// The first refusal in the order of the line's values.
NetOpResult First(NetOpResult a, NetOpResult b = kNetOk, NetOpResult c = kNetOk) {
  return a != kNetOk ? a : b != kNetOk ? b : c;
}

}  // namespace

NetOpResult NetClearAddress(const char *ifname, char *buf, size_t size) {
  if (NetOpResult r = Iface(ifname)) return Refuse(buf, size, r);
  return Format(buf, size, "ifconfig %s 0.0.0.1", ifname);
}

NetOpResult NetSetLink(const char *ifname, bool up, char *buf, size_t size) {
  if (NetOpResult r = Iface(ifname)) return Refuse(buf, size, r);
  return Format(buf, size, "ifconfig %s %s", ifname, up ? "up" : "down");
}

NetOpResult NetSetAddress(const char *ifname, const char *ip, char *buf, size_t size) {
  if (NetOpResult r = First(Iface(ifname), Ip(ip, kNetBadAddress))) return Refuse(buf, size, r);
  return Format(buf, size, "/sbin/ifconfig %s %s", ifname, ip);
}

NetOpResult NetSetNetmask(const char *ifname, const char *mask, char *buf, size_t size) {
  if (NetOpResult r = First(Iface(ifname), Ip(mask, kNetBadNetmask))) return Refuse(buf, size, r);
  return Format(buf, size, "/sbin/ifconfig %s netmask %s", ifname, mask);
}

NetOpResult NetSetAddressWithMask(const char *ifname, const char *ip, const char *mask, char *buf,
                                  size_t size) {
  NetOpResult r = First(Iface(ifname), Ip(ip, kNetBadAddress), Ip(mask, kNetBadNetmask));
  if (r != kNetOk) return Refuse(buf, size, r);
  return Format(buf, size, "ifconfig %s %s netmask %s", ifname, ip, mask);
}

NetOpResult NetSetAddressWithMaskUp(const char *ifname, const char *ip, const char *mask,
                                    char *buf, size_t size) {
  NetOpResult r = First(Iface(ifname), Ip(ip, kNetBadAddress), Ip(mask, kNetBadNetmask));
  if (r != kNetOk) return Refuse(buf, size, r);
  return Format(buf, size, "/sbin/ifconfig %s %s netmask %s up", ifname, ip, mask);
}

NetOpResult NetAddDefaultRoute(const char *gateway, const char *ifname, char *buf, size_t size) {
  if (NetOpResult r = Ip(gateway, kNetBadGateway)) return Refuse(buf, size, r);
  if (!ifname) return Format(buf, size, "route add default gw %s", gateway);
  if (NetOpResult r = Iface(ifname)) return Refuse(buf, size, r);
  return Format(buf, size, "route add default gw %s dev %s", gateway, ifname);
}

NetOpResult NetDeleteDefaultRoute(const char *ifname, char *buf, size_t size) {
  if (NetOpResult r = Iface(ifname)) return Refuse(buf, size, r);
  return Format(buf, size, "route del default dev %s", ifname);
}
