#include "vzlib.h"

#include <gtest/gtest.h>

TEST(VzSubnet, SameSegmentTable) {
  struct Case {
    const char *mask, *ip, *gateway;
    bool same;
  } cases[] = {
      {"255.255.255.0", "192.168.1.20", "192.168.1.1", true},
      {"255.255.255.0", "192.168.1.20", "192.168.2.1", false},
      {"255.255.0.0", "10.1.2.3", "10.1.200.1", true},
      {"255.255.255.252", "10.0.0.1", "10.0.0.2", true},
      {"255.255.255.252", "10.0.0.1", "10.0.0.5", false},
      {"255.255.255.255", "10.0.0.1", "10.0.0.1", true},
      {"0.0.0.0", "10.0.0.1", "172.16.0.1", true},
      {"255.0.0.0", "169.254.3.4", "169.1.1.1", true},
      // Text that is not a dotted quad never matches.
      {"", "192.168.1.20", "192.168.1.1", false},
      {"255.255.255.0", "192.168.1.256", "192.168.1.1", false},
      {"255.255.255.0", "192.168.1.20", "192.168.1", false},
      {"255.255.255.0", "192.168.1.20 ", "192.168.1.1", false},
      {"255.255.255.0", "Obtaining IP address...", "192.168.1.1", false},
      {nullptr, "192.168.1.20", "192.168.1.1", false},
      {"255.255.255.0", nullptr, "192.168.1.1", false},
      {"255.255.255.0", "192.168.1.20", nullptr, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(vz_is_ip_in_same_network_segment(c.mask, c.ip, c.gateway) != 0, c.same)
        << (c.mask ? c.mask : "null") << " " << (c.ip ? c.ip : "null") << " "
        << (c.gateway ? c.gateway : "null");
  }
}
