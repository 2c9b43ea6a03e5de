// The address and interface texts that may reach a command line.
#include "ipv4_check.h"

#include <gtest/gtest.h>

namespace {

TEST(Ipv4Check, AcceptsOnlyStrictDottedQuads) {
  struct Case {
    const char *text;
    bool ok;
  } cases[] = {{"10.0.0.1", true},      {"0.0.0.0", true},        {"255.255.255.255", true},
               {"256.0.0.1", false},    {"1.2.3", false},         {"1.2.3.4.5", false},
               {"01.2.3.4", false},     {" 1.2.3.4", false},      {"1.2.3.4 ", false},
               {"1.2.3.4\n", false},    {"1.2.3.-4", false},      {"", false},
               {"1..3.4", false},       {"1234.1.1.1", false},    {"1.2.3.4;reboot", false},
               {"0x1.2.3.4", false}};
  for (const auto &c : cases) EXPECT_EQ(IsDottedIpv4(c.text), c.ok) << c.text;
  EXPECT_FALSE(IsDottedIpv4(nullptr));
}

TEST(Ipv4Check, InterfaceNamesAreShortAndPlain) {
  struct Case {
    const char *text;
    bool ok;
  } cases[] = {{"br0", true},        {"br0.4094", true},          {"wlan_0-a", true},
               {"abcdefghijklmno", true}, {"abcdefghijklmnop", false}, {"", false},
               {"-a", false},        {".", false},                {"..", false},
               {"br0;reboot", false}, {"br0 up", false},          {"br$(id)", false},
               {"eth0/1", false}};
  for (const auto &c : cases) EXPECT_EQ(IsInterfaceName(c.text), c.ok) << c.text;
  EXPECT_FALSE(IsInterfaceName(nullptr));
}

}  // namespace
