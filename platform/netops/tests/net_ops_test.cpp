// The interface operations: their exact lines, the value each refusal names,
// and lines that do not fit.
#include "net_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using Op = std::function<NetOpResult(char *, size_t)>;

struct OpCase {
  const char *name;
  Op op;
  NetOpResult result;
  const char *line;  // "" when refused
};

TEST(NetOps, LinesAreExactAndEachRefusalNamesItsValue) {
  const OpCase cases[] = {
      {"clear", [](char *b, size_t n) { return NetClearAddress("br0", b, n); }, kNetOk,
       "ifconfig br0 0.0.0.1"},
      {"down", [](char *b, size_t n) { return NetSetLink("eth1", false, b, n); }, kNetOk,
       "ifconfig eth1 down"},
      {"mask", [](char *b, size_t n) { return NetSetAddressWithMask("br0", "169.254.1.2", "255.255.0.0", b, n); },
       kNetOk, "ifconfig br0 169.254.1.2 netmask 255.255.0.0"},
      {"mask up", [](char *b, size_t n) { return NetSetAddressWithMaskUp("eth0", "10.0.0.5", "255.0.0.0", b, n); },
       kNetOk, "/sbin/ifconfig eth0 10.0.0.5 netmask 255.0.0.0 up"},
      {"route", [](char *b, size_t n) { return NetAddDefaultRoute("10.0.0.1", nullptr, b, n); }, kNetOk,
       "route add default gw 10.0.0.1"},
      {"route dev", [](char *b, size_t n) { return NetAddDefaultRoute("10.0.0.1", "eth0", b, n); }, kNetOk,
       "route add default gw 10.0.0.1 dev eth0"},
      {"route del", [](char *b, size_t n) { return NetDeleteDefaultRoute("eth0", b, n); }, kNetOk,
       "route del default dev eth0"},
      {"bad if", [](char *b, size_t n) { return NetSetAddressWithMaskUp("eth0;x", "1.2.3.4", "x", b, n); },
       kNetBadInterface, ""},
      {"bad ip", [](char *b, size_t n) { return NetSetAddressWithMask("br0", nullptr, "255.0.0.0", b, n); },
       kNetBadAddress, ""},
      {"bad mask", [](char *b, size_t n) { return NetSetAddressWithMaskUp("br0", "1.2.3.4", "255.0.0.0 up;", b, n); },
       kNetBadNetmask, ""},
      {"bad mask only", [](char *b, size_t n) { return NetSetNetmask("br0", nullptr, b, n); }, kNetBadNetmask, ""},
      {"bad gw", [](char *b, size_t n) { return NetAddDefaultRoute("10.0.0.1 dev x", "eth0", b, n); },
       kNetBadGateway, ""},
      {"bad route dev", [](char *b, size_t n) { return NetAddDefaultRoute("10.0.0.1", "", b, n); },
       kNetBadInterface, ""},
      {"bad del dev", [](char *b, size_t n) { return NetDeleteDefaultRoute("-eth0", b, n); }, kNetBadInterface, ""},
  };
  for (const auto &c : cases) {
    char buf[128];
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(c.op(buf, sizeof buf), c.result) << c.name;
    EXPECT_STREQ(buf, c.line) << c.name;
  }
}

TEST(NetOps, LineThatDoesNotFitIsRefusedNotCut) {
  const std::string line = "route add default gw 10.0.0.1 dev eth0";
  char buf[64];
  EXPECT_EQ(NetAddDefaultRoute("10.0.0.1", "eth0", buf, line.size() + 1), kNetOk);
  EXPECT_EQ(buf, line);
  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(NetAddDefaultRoute("10.0.0.1", "eth0", buf, line.size()), kNetTooLong);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(NetClearAddress("br0", nullptr, 0), kNetTooLong);
}

}  // namespace
