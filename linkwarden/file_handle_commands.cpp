// CFileHandle: the interface command lines of the daemon. Every "ifconfig"
// and "route" line is composed here, from values checked first, since each
// one is run through the shell.
#include <cstdio>

#include "file_handle.h"
#include "ipv4_check.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

// Writes the line into buf; -1 with buf empty when it does not fit.
int Compose(char *buf, int size, const char *format, const char *a, const char *b = "") {
  if (!buf || size <= 0) return -1;
  int n = snprintf(buf, static_cast<size_t>(size), format, a, b);
  if (n < 0 || n >= size) {
    buf[0] = '\0';
    return -1;
  }
  return 0;
}

int Refuse(char *buf, int size, const char *what, const char *value) {
  vz_log_err("%s, refuse command, bad %s <%s>.", "CFileHandle", what, value ? value : "(null)");
  if (buf && size > 0) buf[0] = '\0';
  return -1;
}

}  // namespace

int CFileHandle::ComposeClearIpCommand(const char *ifname, char *buf, int size) {
  if (!IsInterfaceName(ifname)) return Refuse(buf, size, "interface", ifname);
  return Compose(buf, size, "ifconfig %s 0.0.0.1", ifname);
}

int CFileHandle::ComposeLinkCommand(const char *ifname, int up, char *buf, int size) {
  if (!IsInterfaceName(ifname)) return Refuse(buf, size, "interface", ifname);
  return Compose(buf, size, up ? "ifconfig %s up" : "ifconfig %s down", ifname);
}

int CFileHandle::ComposeAddressCommand(const char *ifname, const char *ip, char *buf, int size) {
  if (!IsInterfaceName(ifname)) return Refuse(buf, size, "interface", ifname);
  if (!IsDottedIpv4(ip)) return Refuse(buf, size, "address", ip);
  return Compose(buf, size, "/sbin/ifconfig %s %s", ifname, ip);
}

int CFileHandle::ComposeNetmaskCommand(const char *ifname, const char *mask, char *buf,
                                       int size) {
  if (!IsInterfaceName(ifname)) return Refuse(buf, size, "interface", ifname);
  if (!IsDottedIpv4(mask)) return Refuse(buf, size, "netmask", mask);
  return Compose(buf, size, "/sbin/ifconfig %s netmask %s", ifname, mask);
}

int CFileHandle::ComposeDefaultRouteCommand(const char *gateway, char *buf, int size) {
  if (!IsDottedIpv4(gateway)) return Refuse(buf, size, "gateway", gateway);
  return Compose(buf, size, "route add default gw %s", gateway);
}

int CFileHandle::ClearInterfaceIp(const char *ifname) {
  char command[256] = {0};
  if (ComposeClearIpCommand(ifname, command, sizeof command) != 0) return -1;
  vz_system_ex(command, 3, 3);
  return 0;
}

int CFileHandle::SetInterfaceUp(const char *ifname, int up) {
  char command[256] = {0};
  if (ComposeLinkCommand(ifname, up, command, sizeof command) != 0) return -1;
  vz_system_ex(command, 3, 3);
  return 0;
}

int CFileHandle::ComposeLinkLocalCommand(const char *ifname, const char *ip, char *buf,
                                         int size) {
  if (!IsInterfaceName(ifname)) return Refuse(buf, size, "interface", ifname);
  if (!IsDottedIpv4(ip)) return Refuse(buf, size, "address", ip);
  return Compose(buf, size, "ifconfig %s %s netmask 255.255.0.0", ifname, ip);
}

int CFileHandle::SetLinkLocalIp(const char *ifname, const char *ip) {
  char command[256] = {0};
  if (ComposeLinkLocalCommand(ifname, ip, command, sizeof command) != 0) return -1;
  vz_system_ex(command, 3, 3);
  return 0;
}

int CFileHandle::SetInterfaceLinkQuick(const char *ifname, int up) {
  char command[256] = {0};
  if (ComposeLinkCommand(ifname, up, command, sizeof command) != 0) return -1;
  vz_system_100ms_ex(command, 2, 1);
  return 0;
}

int CFileHandle::SetInterfaceAddress(const char *ifname, const char *ip, const char *caller) {
  char command[256] = {0};
  if (ComposeAddressCommand(ifname, ip, command, sizeof command) != 0) return -1;
  vz_system_ex(command, 5, 2);
  vz_log_debug("%s, Run set %s command: %s", caller, "ip", command);
  return 0;
}

int CFileHandle::SetInterfaceNetmask(const char *ifname, const char *mask, const char *caller) {
  char command[256] = {0};
  if (ComposeNetmaskCommand(ifname, mask, command, sizeof command) != 0) return -1;
  vz_system_ex(command, 5, 2);
  vz_log_debug("%s, Run set %s command: %s", caller, "mask", command);
  return 0;
}
