#include "route_table.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <string>

namespace {

// An address as the kernel prints it in /proc/net/route.
std::string Hex(const char *dotted) {
  char text[16];
  snprintf(text, sizeof text, "%08X", static_cast<unsigned>(inet_addr(dotted)));
  return text;
}

std::string Route(const char *iface, const char *dest, const char *gw, const char *flags,
                  int metric, const char *mask) {
  return std::string(iface) + "\t" + Hex(dest) + "\t" + Hex(gw) + "\t" + flags + "\t0\t0\t" +
         std::to_string(metric) + "\t" + Hex(mask) + "\t0\t0\t0\n";
}

const char kHeader[] =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

}  // namespace

TEST(RouteTable, DefaultGatewayOfTheInterface) {
  std::string table = std::string(kHeader) +
                      Route("br0", "192.168.1.0", "0.0.0.0", "0001", 0, "255.255.255.0") +
                      Route("wlan0", "0.0.0.0", "10.0.0.1", "0003", 0, "0.0.0.0") +
                      Route("br0", "0.0.0.0", "192.168.1.1", "0003", 10, "0.0.0.0") +
                      Route("br0", "0.0.0.0", "192.168.1.254", "0003", 5, "0.0.0.0") +
                      Route("br0.20", "0.0.0.0", "172.16.5.1", "0003", 0, "0.0.0.0");
  struct Case {
    const char *ifname;
    bool found;
    const char *gateway;
  } cases[] = {
      {"br0", true, "192.168.1.254"},  // lowest metric
      {"wlan0", true, "10.0.0.1"},
      {"br0.20", true, "172.16.5.1"},
      {"eth0", false, ""},
      {"br", false, ""},
  };
  for (const Case &c : cases) {
    char out[48] = "stale";
    EXPECT_EQ(FindDefaultGateway(table.c_str(), c.ifname, out, sizeof out), c.found) << c.ifname;
    EXPECT_STREQ(out, c.gateway);
  }
}

TEST(RouteTable, RoutesThatAreNotADefaultViaAGateway) {
  struct Case {
    const char *what;
    std::string table;
  } cases[] = {
      {"not up", Route("br0", "0.0.0.0", "192.168.1.1", "0002", 0, "0.0.0.0")},
      {"no gateway flag", Route("br0", "0.0.0.0", "0.0.0.0", "0001", 0, "0.0.0.0")},
      {"a host route", Route("br0", "10.1.1.1", "192.168.1.1", "0007", 0, "255.255.255.255")},
      {"header only", kHeader},
      {"empty", ""},
      {"truncated line", "br0\t00000000\t0101A8C0\n"},
      {"garbage", "br0 zz yy xx\n"},
  };
  for (const Case &c : cases) {
    char out[48] = "stale";
    EXPECT_FALSE(FindDefaultGateway(c.table.c_str(), "br0", out, sizeof out)) << c.what;
    EXPECT_STREQ(out, "");
  }
  std::string ok = Route("br0", "0.0.0.0", "192.168.100.100", "0003", 0, "0.0.0.0");
  char small[8] = "stale";
  EXPECT_FALSE(FindDefaultGateway(ok.c_str(), "br0", small, sizeof small));
  EXPECT_STREQ(small, "");
  EXPECT_FALSE(FindDefaultGateway(nullptr, "br0", small, sizeof small));
}
