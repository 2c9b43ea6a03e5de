// What a test of the daemon on a real LAN (namespaces, dnsmasq, the BusyBox
// network applets) needs of the machine.
#ifndef LINKWARDEN_TESTS_SUPPORT_LAN_TEST_H
#define LINKWARDEN_TESTS_SUPPORT_LAN_TEST_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "temp_root.h"

// Why such a test cannot run here, or "" when it can.
inline std::string LanTestSkipReason() {
  if (geteuid() != 0) return "namespaces need root";
  if (system("command -v dnsmasq >/dev/null && test -x /sbin/udhcpc && command -v ip "
             ">/dev/null && test -x /sbin/ifconfig && test -x /sbin/route") != 0) {
    return "dnsmasq, udhcpc, ip, ifconfig or route missing";
  }
  return "";
}

// Skipped where the machine lacks it; the lab's and the settings' folders
// are made under the device root.
class LanE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string skip = LanTestSkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    root_.MakeDir("/lab");
    root_.MakeDir("/etc");
  }

  TempRoot root_;
};

#endif
