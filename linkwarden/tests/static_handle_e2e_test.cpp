// Static and secondary addresses on a real LAN: probed on br0 against a
// peer whose kernel answers for what it holds, set through the engine's
// static call or the interface commands.
#include "static_handle.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include <string>

#include "arp_lan_check.h"
#include "cfg.h"
#include "cfg_text.h"
#include "config_keys.h"
#include "dhcp_engine.h"
#include "e2e_steps.h"
#include "message_handle.h"
#include "require.h"
#include "status_listener.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

void SetLan(const char *ip, const char *mask, const char *gateway, const char *dns1 = "10.77.0.2") {
  const int net = CONFIG_SECTION_NETWORK;
  cfg_set_string(net, CONFIG_KEY_LAN_IP, ip);
  cfg_set_string(net, CONFIG_KEY_LAN_MASK, mask);
  cfg_set_string(net, CONFIG_KEY_LAN_GATEWAY, gateway);
  cfg_set_string(net, CONFIG_KEY_LAN_DNS1, dns1);
  cfg_set_string(net, CONFIG_KEY_LAN_DNS2, "");
}

class StaticHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vz_log_reset_level(7);
    root_.MakeDir("/etc");
    cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_TYPE, STATIC_IP);
  }
  void RunOnLan(const std::function<std::string(ArpLan &, StatusListener &)> &body) {
    CheckOnArpLan(root_, body);
  }
  std::vector<std::string> Commands() { return root_.Lines("/var/log/commands"); }
  bool Logged(const std::string &text) {
    return root_.Read("/var/log/messages").find(text) != std::string::npos;
  }

  TempRoot root_;
};

TEST_F(StaticHandleTest, FreeAddressIsSetWithRouteAndResolverThenPublished) {
  SetLan("10.77.0.20", "255.255.255.0", "10.77.0.1");
  RunOnLan([&](ArpLan &lan, StatusListener &listener) -> std::string {
    CMessageHandle::Instance()->SetNetwork();
    REQUIRE(listener.States() == (std::vector<int>{NETWORK_STATE_OBTAINING, NETWORK_STATE_UP}),
            "states " + ::testing::PrintToString(listener.States()));
    REQUIRE(BridgeAddresses() == "10.77.0.20/24", "br0 " + BridgeAddresses());
    std::string route = Output("ip -4 route show default");
    REQUIRE(route.find("default via 10.77.0.1 dev br0") == 0, "route " + route);
    REQUIRE(root_.Read("/etc/resolv.conf").find("nameserver 10.77.0.2") != std::string::npos,
            "resolver " + root_.Read("/etc/resolv.conf"));
    REQUIRE(StatusText(STATUS_KEY_IP) == "10.77.0.20", "29/21 " + StatusText(STATUS_KEY_IP));
    REQUIRE(StatusText(STATUS_KEY_GATEWAY) == "10.77.0.1", "29/23");
    REQUIRE(lan.DeviceFrames().size() == 1, "one probe");
    return "";
  });
}

TEST_F(StaticHandleTest, RefusedAddressesSetNothing) {
  const struct {
    const char *ip, *mask, *gateway;
    int state;  // after 3; -1 for none
    const char *line;
  } cases[] = {
      {kPeerIp, "255.255.255.0", "10.77.0.254", NETWORK_STATE_IP_CONFLICT,
       "SetStaticIP failed, the ip <10.77.0.1> is in use!"},
      {"10.77.0.20", "255.255.255.0", "10.0.0.1", NETWORK_STATE_GATEWAY_ERROR,
       "[SetStaticIP:97] IP and gateway belong to different network segments!"},
      // Cut to 16 bytes this would be 192.168.100.200.
      {"192.168.100.2001", "255.255.255.0", "192.168.100.1", -1, "invalid ip <192.168.100.2001>"},
      {"10.77.0.20", "255.255.255.0;reboot", "10.77.0.1", -1, "invalid netmask"},
      {"", "255.255.255.0", "10.77.0.1", -1, "SetStaticIP <> failed!"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ip);
    SetLan(c.ip, c.mask, c.gateway);
    root_.Write("/var/log/commands", "");
    RunOnLan([&](ArpLan &, StatusListener &listener) -> std::string {
      cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_GATEWAY, "old");
      CMessageHandle::Instance()->SetNetwork();
      std::vector<int> expected = {NETWORK_STATE_OBTAINING};
      if (c.state >= 0) expected.push_back(c.state);
      REQUIRE(listener.States() == expected, "states " + ::testing::PrintToString(listener.States()));
      REQUIRE(Commands().empty(), "commands ran");
      REQUIRE(BridgeAddresses().empty(), "br0 " + BridgeAddresses());
      REQUIRE(Logged(c.line), std::string("no line ") + c.line);
      if (c.state >= 0) REQUIRE(StatusText(STATUS_KEY_GATEWAY).empty(), "29/23 not emptied");
      return "";
    });
  }
}

TEST_F(StaticHandleTest, SecondaryAddressCommandsOnTheBridge) {
  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 1);
  SetLan("10.77.0.20", "255.255.255.0", "10.77.0.1");
  RunOnLan([&](ArpLan &lan, StatusListener &listener) -> std::string {
    // A client left from the wired DHCP mode, still asking on br0.
    DhcpCallbacks callbacks = {nullptr, nullptr};
    REQUIRE(dhcp_init("br0", 16, 0, 0, 0, &callbacks) == 0 && dhcp_start() == 0, "client");
    REQUIRE(WaitFor([&] { return !root_.Read("/var/run/udhcpc.br0.pid").empty(); }), "no client");
    pid_t client = atoi(root_.Read("/var/run/udhcpc.br0.pid").c_str());
    root_.Write("/var/log/commands", "");
    CStaticHandle *handle = CStaticHandle::Instance();
    handle->SetSecondaryStaticIP();
    REQUIRE(kill(client, 0) != 0, "the old client still runs");
    REQUIRE(Commands() == (std::vector<std::string>{"ifconfig br0 up", "/sbin/ifconfig br0 10.77.0.20",
                                                    "/sbin/ifconfig br0 netmask 255.255.255.0"}),
            "commands");
    REQUIRE(BridgeAddresses() == "10.77.0.20/24", "br0 " + BridgeAddresses());
    REQUIRE(lan.DeviceFrames().size() == 1, "the probe goes out on br0");
    // Set already: only the port is raised; a new netmask alone is applied.
    handle->SetSecondaryStaticIP();
    REQUIRE(Commands().size() == 4 && Commands()[3] == "ifconfig br0 up", "again");
    cfg_set_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_MASK, "255.255.0.0");
    handle->SetSecondaryStaticIP();
    REQUIRE(Commands().size() == 6 && Commands()[5] == "/sbin/ifconfig br0 netmask 255.255.0.0",
            "netmask");
    REQUIRE(BridgeAddresses() == "10.77.0.20/16", "br0 " + BridgeAddresses());
    // Held by the peer: secondary status 2 and nothing run.
    cfg_set_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_IP, kPeerIp);
    handle->SetSecondaryStaticIP();
    REQUIRE(Commands().size() == 6, "commands for a held address");
    REQUIRE(Logged("[SetSecondaryStaticIP] failed, the ip <10.77.0.1> is in use!"), "in use");
    REQUIRE(Logged("SetSecondaryNicStatus, set network state <2> to memory."), "status 2");
    REQUIRE(listener.States().empty(), "the main state changed");
    return "";
  });
}

}  // namespace
