// What a test of the daemon on a real LAN (namespaces, dnsmasq, the BusyBox
// network applets) needs of the machine.
#ifndef LINKWARDEN_TESTS_SUPPORT_LAN_TEST_H
#define LINKWARDEN_TESTS_SUPPORT_LAN_TEST_H

#include <unistd.h>

#include <cstdlib>
#include <string>

// Why such a test cannot run here, or "" when it can.
inline std::string LanTestSkipReason() {
  if (geteuid() != 0) return "namespaces need root";
  if (system("command -v dnsmasq >/dev/null && test -x /sbin/udhcpc && command -v ip "
             ">/dev/null && test -x /sbin/ifconfig && test -x /sbin/route") != 0) {
    return "dnsmasq, udhcpc, ip, ifconfig or route missing";
  }
  return "";
}

#endif
