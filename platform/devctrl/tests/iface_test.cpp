#include "devctrl.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "env_var.h"
#include "temp_root.h"

TEST(DevctrlIface, LoopbackAddressAndMask) {
  char buf[48];
  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(devctrl_local_ipaddr_get(buf, "lo", 16), 0);
  EXPECT_STREQ(buf, "127.0.0.1");
  EXPECT_EQ(devctrl_subnetmask_get(buf, "lo", 16), 0);
  EXPECT_STREQ(buf, "255.0.0.0");
}

TEST(DevctrlIface, FailuresLeaveAnEmptyBuffer) {
  struct Case {
    const char *ifname;
    int size;
  } cases[] = {
      {"nosuch0", 16},
      {"lo", 9},  // "127.0.0.1" needs 10 bytes
      {"a-name-much-too-long-for-linux", 16},
      {nullptr, 16},
  };
  for (const Case &c : cases) {
    char buf[48] = "stale";
    EXPECT_EQ(devctrl_local_ipaddr_get(buf, c.ifname, c.size), -1);
    EXPECT_STREQ(buf, "");
    snprintf(buf, sizeof buf, "stale");
    EXPECT_EQ(devctrl_subnetmask_get(buf, c.ifname, c.size), -1);
    EXPECT_STREQ(buf, "");
  }
  EXPECT_EQ(devctrl_local_ipaddr_get(nullptr, "lo", 16), -1);
  char one[1] = {'x'};
  EXPECT_EQ(devctrl_local_ipaddr_get(one, "lo", 0), -1);
}

TEST(DevctrlIface, PortLinkFromTheKernel) {
  EXPECT_EQ(devctrl_init(), 0);
  {
    EnvVar lan("DEVCTRL_LAN_PORT", "lo");
    EnvVar pc("DEVCTRL_PC_PORT", "nosuch0");
    int link = -7;
    EXPECT_EQ(devctrl_ethernet_lan_link_get(&link), 0);
    EXPECT_EQ(link, 1);  // lo is up and running
    link = -7;
    EXPECT_EQ(devctrl_ethernet_pc_link_get(&link), -1);
    EXPECT_EQ(link, 0);
  }
  {
    EnvVar lan("DEVCTRL_LAN_PORT", "lo;reboot");
    int link = -7;
    EXPECT_EQ(devctrl_ethernet_lan_link_get(&link), -1);
    EXPECT_EQ(link, 0);
  }
  EXPECT_EQ(devctrl_ethernet_lan_link_get(nullptr), -1);
}

TEST(DevctrlIface, PcPortResetTakesThePortDownAndUp) {
  TempRoot root;
  root.ScriptCommand("ifconfig eth1 down", 1);  // a failed down still brings it up again
  root.ScriptCommand("ifconfig *", 0);
  EXPECT_EQ(devctrl_ethernet_pc_port_reset(), -1);
  {
    EnvVar pc("DEVCTRL_PC_PORT", "eth9");
    EXPECT_EQ(devctrl_ethernet_pc_port_reset(), 0);
  }
  {
    EnvVar pc("DEVCTRL_PC_PORT", "eth1;reboot");  // never reaches a command line
    EXPECT_EQ(devctrl_ethernet_pc_port_reset(), -1);
  }
  EXPECT_EQ(root.Lines("/var/log/commands"),
            (std::vector<std::string>{"ifconfig eth1 down", "ifconfig eth1 up",
                                      "ifconfig eth9 down", "ifconfig eth9 up"}));
}

TEST(DevctrlIface, GatewayOfAnInterfaceWithoutDefaultRoute) {
  char buf[48] = "stale";
  EXPECT_EQ(devctrl_gateway_get(buf, sizeof buf, "lo"), -1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(devctrl_gateway_get(buf, sizeof buf, nullptr), -1);
}

TEST(DevctrlIface, IndexAddressAndHardwareAddressOfLoopback) {
  int index = -1;
  uint32_t addr = 0;
  unsigned char mac[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(devctrl_iface_index_get("lo", &index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(devctrl_iface_ipv4_get("lo", &addr), 0);
  EXPECT_EQ(addr, htonl(0x7f000001));
  EXPECT_EQ(devctrl_iface_hwaddr_get("lo", mac), 0);
  EXPECT_EQ(std::vector<unsigned char>(mac, mac + 6), std::vector<unsigned char>(6, 0));
  for (const char *name : {"nosuch0", "a-name-much-too-long-for-linux", static_cast<const char *>(nullptr)}) {
    EXPECT_EQ(devctrl_iface_index_get(name, &index), -1);
    EXPECT_EQ(devctrl_iface_ipv4_get(name, &addr), -1);
    EXPECT_EQ(devctrl_iface_hwaddr_get(name, mac), -1);
  }
}
