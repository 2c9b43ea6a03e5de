// The interface command lines of the facade: the exact texts, and the values
// refused before they reach a shell.
#include "file_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "singleton_fixture.h"

namespace {

enum Kind { kClearIp, kLinkUp, kLinkDown, kAddress, kNetmask, kRoute };

struct CommandCase {
  Kind kind;
  const char *ifname;
  const char *value;
  const char *expected;  // "" when refused
};

int Compose(const CommandCase &c, char *buf, int size) {
  switch (c.kind) {
    case kClearIp: return CFileHandle::ComposeClearIpCommand(c.ifname, buf, size);
    case kLinkUp: return CFileHandle::ComposeLinkCommand(c.ifname, 1, buf, size);
    case kLinkDown: return CFileHandle::ComposeLinkCommand(c.ifname, 0, buf, size);
    case kAddress: return CFileHandle::ComposeAddressCommand(c.ifname, c.value, buf, size);
    case kNetmask: return CFileHandle::ComposeNetmaskCommand(c.ifname, c.value, buf, size);
    case kRoute: return CFileHandle::ComposeDefaultRouteCommand(c.value, buf, size);
  }
  return -1;
}

using FileHandleCommandsTest = SingletonFixture;

TEST_F(FileHandleCommandsTest, LinesAreExactAndUncheckedValuesAreRefused) {
  const CommandCase cases[] = {
      {kClearIp, "br0", nullptr, "ifconfig br0 0.0.0.1"},
      {kClearIp, "br0.4094", nullptr, "ifconfig br0.4094 0.0.0.1"},
      {kClearIp, "wlan0", nullptr, "ifconfig wlan0 0.0.0.1"},
      {kLinkUp, "br0", nullptr, "ifconfig br0 up"},
      {kLinkDown, "wlan0", nullptr, "ifconfig wlan0 down"},
      {kAddress, "br0.20", "10.77.0.5", "/sbin/ifconfig br0.20 10.77.0.5"},
      {kNetmask, "br0", "255.255.255.0", "/sbin/ifconfig br0 netmask 255.255.255.0"},
      {kRoute, nullptr, "10.77.0.1", "route add default gw 10.77.0.1"},
      // Interface names: empty, too long, an option, shell text.
      {kClearIp, nullptr, nullptr, ""},
      {kClearIp, "", nullptr, ""},
      {kLinkUp, "abcdefghijklmnop", nullptr, ""},
      {kLinkDown, "-a", nullptr, ""},
      {kClearIp, "br0;reboot", nullptr, ""},
      {kAddress, "br0 up", "10.0.0.1", ""},
      {kNetmask, "br$(id)", "255.0.0.0", ""},
      // Addresses: anything but four dotted decimal parts.
      {kAddress, "br0", "10.0.0.1;reboot", ""},
      {kAddress, "br0", "10.0.0", ""},
      {kAddress, "br0", "", ""},
      {kNetmask, "br0", "255.255.255.256", ""},
      {kRoute, nullptr, "10.0.0.1 dev eth0", ""},
      {kRoute, nullptr, nullptr, ""},
  };
  for (const auto &c : cases) {
    char buf[256];
    memset(buf, 'x', sizeof buf);
    int result = Compose(c, buf, sizeof buf);
    EXPECT_EQ(result, c.expected[0] ? 0 : -1) << c.expected << " " << (c.ifname ? c.ifname : "-");
    EXPECT_STREQ(buf, c.expected) << (c.ifname ? c.ifname : "-") << " " << (c.value ? c.value : "-");
  }
  EXPECT_TRUE(Logged("refuse command, bad interface <br0;reboot>"));
}

TEST_F(FileHandleCommandsTest, LineThatDoesNotFitIsRefusedNotCut) {
  char small[21];  // "ifconfig br0 0.0.0.1" and its end
  EXPECT_EQ(CFileHandle::ComposeClearIpCommand("br0", small, sizeof small), 0);
  EXPECT_STREQ(small, "ifconfig br0 0.0.0.1");
  EXPECT_EQ(CFileHandle::ComposeClearIpCommand("br0.20", small, sizeof small), -1);
  EXPECT_STREQ(small, "");
}

TEST_F(FileHandleCommandsTest, RunnersRunTheLineOnceAndNothingForARefusedName) {
  root_.ScriptCommand("ifconfig *", 0);
  EXPECT_EQ(CFileHandle::Instance()->ClearInterfaceIp("wlan0"), 0);
  EXPECT_EQ(CFileHandle::Instance()->SetInterfaceUp("br0", 1), 0);
  EXPECT_EQ(CFileHandle::Instance()->SetInterfaceUp("wlan0", 0), 0);
  EXPECT_EQ(CFileHandle::Instance()->ClearInterfaceIp("wlan0 up;"), -1);
  EXPECT_EQ(CFileHandle::Instance()->SetInterfaceUp(nullptr, 1), -1);
  EXPECT_EQ(root_.Lines("/var/log/commands"),
            (std::vector<std::string>{"ifconfig wlan0 0.0.0.1", "ifconfig br0 up",
                                      "ifconfig wlan0 down"}));
}

}  // namespace
