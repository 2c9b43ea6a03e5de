// CFileHandle: the interface commands of the link-local, static and
// secondary addresses.
#include <cstdio>

#include "file_handle.h"
#include "ipv4_check.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

bool Refused(const char *func, const char *ifname, const char *value) {
  if (IsSafeIfName(ifname) && IsDottedIpv4(value)) return false;
  vz_log_err("%s, refuse command for <%s> <%s>.", func, ifname ? ifname : "",
             value ? value : "");
  return true;
}

// Runs format(ifname, value) with vz_system_ex(5, 2) and logs it as the
// "set <what>" command of caller.
int RunAddressCommand(const char *caller, const char *format, const char *ifname,
                      const char *value, const char *what) {
  if (Refused(caller, ifname, value)) return -1;
  char command[256] = {0};
  snprintf(command, sizeof command, format, ifname, value);
  vz_system_ex(command, 5, 2);
  vz_log_debug("%s, Run set %s command: %s", caller, what, command);
  return 0;
}

}  // namespace

int CFileHandle::SetLinkLocalIp(const char *ifname, const char *ip) {
  if (Refused("SetLinkLocalIp", ifname, ip)) return -1;
  char command[256] = {0};
  snprintf(command, sizeof command, "ifconfig %s %s netmask 255.255.0.0", ifname, ip);
  vz_system_ex(command, 3, 3);
  return 0;
}

int CFileHandle::SetInterfaceUpQuick(const char *ifname) {
  if (!IsSafeIfName(ifname)) return -1;
  char command[256] = {0};
  snprintf(command, sizeof command, "ifconfig %s up", ifname);
  vz_system_100ms_ex(command, 2, 1);
  return 0;
}

int CFileHandle::SetInterfaceAddress(const char *ifname, const char *ip, const char *caller) {
  return RunAddressCommand(caller, "/sbin/ifconfig %s %s", ifname, ip, "ip");
}

int CFileHandle::SetInterfaceNetmask(const char *ifname, const char *mask, const char *caller) {
  return RunAddressCommand(caller, "/sbin/ifconfig %s netmask %s", ifname, mask, "mask");
}
