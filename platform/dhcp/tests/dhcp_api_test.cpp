// The engine's interface without a network: argument checks, the refusal
// outside a sandbox, and static_ip_start's command lines and resolv.conf.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dhcp_engine.h"
#include "temp_root.h"

namespace {

using Lines = std::vector<std::string>;

DhcpCallbacks g_callbacks{};

class DhcpApiTest : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("DEVICE_SANDBOX"); }
  void TearDown() override { dhcp_end(); }
  TempRoot root_;
};

TEST_F(DhcpApiTest, InitChecksItsArgumentsAndAllowsOneSession) {
  EXPECT_EQ(dhcp_init("eth0", 16, 0, 0, 1, nullptr), -1);
  EXPECT_EQ(dhcp_init("eth0;reboot", 16, 0, 0, 1, &g_callbacks), -1);
  EXPECT_EQ(dhcp_init("eth0", 0, 0, 0, 1, &g_callbacks), -1);
  EXPECT_EQ(dhcp_start(), -1);  // nothing initialised
  EXPECT_EQ(dhcp_stop(), -1);

  ASSERT_EQ(dhcp_init("eth0", 16, 0, 0, 1, &g_callbacks), 0);
  EXPECT_EQ(dhcp_init("eth0", 16, 0, 0, 1, &g_callbacks), -1);
  EXPECT_EQ(dhcp_stop(), 0);
  EXPECT_EQ(dhcp_end(), 0);
  EXPECT_EQ(dhcp_end(), 0);
  ASSERT_EQ(dhcp_init("br0", 16, 0, 0, 1, &g_callbacks), 0);  // a new session may follow
}

TEST_F(DhcpApiTest, SocketLivesInAPrivateFolderUntilEnd) {
  ASSERT_EQ(dhcp_init("eth0", 16, 0, 0, 1, &g_callbacks), 0);
  std::string dir = root_.Host("/var/run/dhcp_engine");
  std::string sock = dir + "/" + std::to_string(getpid()) + ".sock";
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(sock.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  dhcp_end();
  EXPECT_NE(stat(sock.c_str(), &st), 0);
}

TEST_F(DhcpApiTest, ClientIsRefusedOutsideASandbox) {
  unsigned char codes[] = {200};
  EXPECT_EQ(dhcp_get_option(codes, 1), 0);  // no session: remembered only
  ASSERT_EQ(dhcp_init("eth0", 16, 2, 5, 1, &g_callbacks), 0);
  EXPECT_EQ(dhcp_start(), -1);
  Lines refused = root_.Lines("/var/log/commands.refused");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].rfind("udhcpc -f -B -i eth0 -s /", 0), 0u) << refused[0];
  EXPECT_NE(refused[0].find("/dhcp_event -p " + root_.Host("/var/run/udhcpc.eth0.pid") +
                            " -T 2 -t 5 -O 43 -O 66 -O 120 -O 200"),
            std::string::npos)
      << refused[0];
  EXPECT_EQ(root_.Lines("/var/log/commands"), refused);
}

TEST_F(DhcpApiTest, GetOptionChecksItsArguments) {
  unsigned char codes[] = {43, 0, 255};
  EXPECT_EQ(dhcp_get_option(nullptr, 1), -1);
  EXPECT_EQ(dhcp_get_option(codes, -1), -1);
  EXPECT_EQ(dhcp_get_option(codes, 256), -1);
  ASSERT_EQ(dhcp_init("eth0", 16, 0, 0, 1, &g_callbacks), 0);
  EXPECT_EQ(dhcp_get_option(codes, 3), 0);  // no lease
}

class StaticIpTest : public DhcpApiTest {
 protected:
  void SetUp() override {
    DhcpApiTest::SetUp();
    root_.MakeDir("/etc");
    root_.ScriptCommand("/sbin/ifconfig *", 0);
    root_.ScriptCommand("route del default dev *", 1);  // no old default route
    root_.ScriptCommand("route add default gw *", 0);
  }
  int Apply(const char *ip, const char *mask, const char *gateway, const char *dns1,
            const char *dns2, const char *ifname = "eth0") {
    return static_ip_start(ifname, 16, inet_addr(ip), inet_addr(mask), inet_addr(gateway),
                           inet_addr(dns1), inet_addr(dns2), 0);
  }
};

TEST_F(StaticIpTest, AppliesAddressRouteAndDns) {
  root_.Write("/etc/resolv.conf", "nameserver 9.9.9.9\n");
  EXPECT_EQ(Apply("192.168.1.10", "255.255.255.0", "192.168.1.1", "8.8.8.8", "1.1.1.1"), 1);
  EXPECT_EQ(root_.Lines("/var/log/commands"),
            (Lines{"/sbin/ifconfig eth0 192.168.1.10 netmask 255.255.255.0 up",
                   "route del default dev eth0", "route add default gw 192.168.1.1 dev eth0"}));
  EXPECT_EQ(root_.Read("/etc/resolv.conf"), "nameserver 8.8.8.8\nnameserver 1.1.1.1\n");
}

TEST_F(StaticIpTest, LeavesOutMissingGatewayAndDns) {
  EXPECT_EQ(Apply("10.1.2.3", "255.0.0.0", "", "", "bad"), 1);
  EXPECT_EQ(root_.Lines("/var/log/commands"),
            (Lines{"/sbin/ifconfig eth0 10.1.2.3 netmask 255.0.0.0 up"}));
  EXPECT_EQ(root_.Read("/etc/resolv.conf"), "");
  EXPECT_EQ(Apply("10.1.2.3", "255.0.0.0", "", "", "8.8.4.4"), 1);
  EXPECT_EQ(root_.Read("/etc/resolv.conf"), "nameserver 8.8.4.4\n");
}

TEST_F(StaticIpTest, RemovesEveryOldDefaultRouteOfTheInterface) {
  root_.Write("/seam/command_results", "");
  root_.ScriptCommand("/sbin/ifconfig *", 0);
  root_.ScriptCommand("route add default gw *", 0);
  root_.ScriptCommand("route del default dev *", 0);  // always "removed": bounded
  EXPECT_EQ(Apply("10.0.0.2", "255.255.255.0", "10.0.0.1", "", ""), 1);
  Lines commands = root_.Lines("/var/log/commands");
  EXPECT_EQ(commands.size(), 1u + 8u + 1u);
  EXPECT_EQ(commands.back(), "route add default gw 10.0.0.1 dev eth0");
}

TEST_F(StaticIpTest, RefusesBadArgumentsWithoutRunningAnything) {
  EXPECT_EQ(Apply("", "255.255.255.0", "10.0.0.1", "", ""), -1);
  EXPECT_EQ(Apply("0.0.0.0", "255.255.255.0", "10.0.0.1", "", ""), -1);
  EXPECT_EQ(Apply("10.0.0.2", "", "10.0.0.1", "", ""), -1);
  EXPECT_EQ(Apply("10.0.0.2", "255.0.255.0", "10.0.0.1", "", ""), -1);
  EXPECT_EQ(Apply("10.0.0.2", "255.255.255.0", "10.0.0.1", "", "", "eth0;reboot"), -1);
  EXPECT_EQ(static_ip_start("eth0", 16, inet_addr("10.0.0.2"), inet_addr("255.255.255.0"),
                            INADDR_NONE, INADDR_NONE, INADDR_NONE, 1),
            -1);
  EXPECT_EQ(static_ip_start(nullptr, 16, inet_addr("10.0.0.2"), inet_addr("255.255.255.0"),
                            INADDR_NONE, INADDR_NONE, INADDR_NONE, 0),
            -1);
  EXPECT_TRUE(root_.Lines("/var/log/commands").empty());
}

TEST_F(StaticIpTest, FailsWhenACommandFailsAndKeepsTheOldDns) {
  root_.Write("/etc/resolv.conf", "nameserver 9.9.9.9\n");
  root_.Write("/seam/command_results", "");
  root_.ScriptCommand("/sbin/ifconfig *", 1);
  EXPECT_EQ(Apply("10.0.0.2", "255.255.255.0", "10.0.0.1", "8.8.8.8", ""), -1);
  root_.Write("/seam/command_results", "");
  root_.ScriptCommand("/sbin/ifconfig *", 0);
  root_.ScriptCommand("route del default dev *", 1);
  root_.ScriptCommand("route add default gw *", 7);
  EXPECT_EQ(Apply("10.0.0.2", "255.255.255.0", "10.0.0.1", "8.8.8.8", ""), -1);
  EXPECT_EQ(root_.Read("/etc/resolv.conf"), "nameserver 9.9.9.9\n");
}

TEST_F(StaticIpTest, OutsideASandboxTheCommandsAreRefused) {
  root_.Write("/seam/command_results", "");
  EXPECT_EQ(Apply("10.0.0.2", "255.255.255.0", "10.0.0.1", "8.8.8.8", ""), -1);
  EXPECT_EQ(root_.Lines("/var/log/commands.refused"),
            (Lines{"/sbin/ifconfig eth0 10.0.0.2 netmask 255.255.255.0 up"}));
}

TEST_F(StaticIpTest, WritesThroughALinkedResolvConf) {
  root_.Write("/tmp/resolv.conf", "nameserver 9.9.9.9\n");
  ASSERT_EQ(symlink(root_.Host("/tmp/resolv.conf").c_str(),
                    root_.Host("/etc/resolv.conf").c_str()),
            0);
  EXPECT_EQ(Apply("10.0.0.2", "255.255.255.0", "10.0.0.1", "8.8.8.8", ""), 1);
  EXPECT_EQ(root_.Read("/tmp/resolv.conf"), "nameserver 8.8.8.8\n");
  struct stat st {};
  ASSERT_EQ(lstat(root_.Host("/etc/resolv.conf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
