// CFileHandle: the daemon's interface command lines, from the interface
// operations, with a refused value logged.
#include <cstddef>

#include "file_handle.h"
#include "net_ops.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

int Refuse(const char *what, const char *value) {
  vz_log_err("%s, refuse command, bad %s <%s>.", "CFileHandle", what, value ? value : "(null)");
  return -1;
}

// 0 for a composed line; a refused value is logged with its name.
int Composed(NetOpResult result, const char *ifname, const char *value) {
  switch (result) {
    case kNetOk: return 0;
    case kNetBadInterface: return Refuse("interface", ifname);
    case kNetBadAddress: return Refuse("address", value);
    case kNetBadNetmask: return Refuse("netmask", value);
    case kNetBadGateway: return Refuse("gateway", value);
    case kNetTooLong: break;
  }
  return -1;
}

size_t Size(int size) { return size > 0 ? static_cast<size_t>(size) : 0; }

}  // namespace

int CFileHandle::ComposeClearIpCommand(const char *ifname, char *buf, int size) {
  return Composed(NetClearAddress(ifname, buf, Size(size)), ifname, nullptr);
}

int CFileHandle::ComposeLinkCommand(const char *ifname, int up, char *buf, int size) {
  return Composed(NetSetLink(ifname, up != 0, buf, Size(size)), ifname, nullptr);
}

int CFileHandle::ComposeAddressCommand(const char *ifname, const char *ip, char *buf, int size) {
  return Composed(NetSetAddress(ifname, ip, buf, Size(size)), ifname, ip);
}

int CFileHandle::ComposeNetmaskCommand(const char *ifname, const char *mask, char *buf,
                                       int size) {
  return Composed(NetSetNetmask(ifname, mask, buf, Size(size)), ifname, mask);
}

int CFileHandle::ComposeDefaultRouteCommand(const char *gateway, char *buf, int size) {
  return Composed(NetAddDefaultRoute(gateway, nullptr, buf, Size(size)), nullptr, gateway);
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
  return Composed(NetSetAddressWithMask(ifname, ip, "255.255.0.0", buf, Size(size)), ifname, ip);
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
