// The DHCP front's callbacks: which commands a lease runs and what it
// publishes, with the interface commands scripted by the device seam.
#include "dhcp_handle.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg.h"
#include "cfg_text.h"
#include "file_handle.h"
#include "message_handle.h"
#include "net_status_handle.h"
#include "status_listener.h"
#include "singleton_fixture.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

const char kIp[] = "10.77.0.5";
const char kMask[] = "255.255.255.0";
const char kGateway[] = "10.77.0.1";
const char kDns[] = "10.77.0.53";

class DhcpHandleTest : public SingletonFixture {
 protected:
  void SetUp() override {
    SingletonFixture::SetUp();
    root_.ScriptCommand("*ifconfig *", 0);
    root_.ScriptCommand("route *", 0);
  }
  std::vector<std::string> Commands() { return root_.Lines("/var/log/commands"); }
  bool LoggedError(const std::string &text) {
    for (const auto &line : root_.Lines("/var/log/messages")) {
      if (line.rfind("3 ", 0) == 0 && line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  static std::vector<std::string> Repeat(const std::vector<std::string> &cmds, int times) {
    std::vector<std::string> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), cmds.begin(), cmds.end());
    return out;
  }

  StatusListener listener_;
};

TEST_F(DhcpHandleTest, LeaseRunsTheCommandsFiveTimesWhenTheInterfaceNeverShowsIt) {
  CDhcpHandle::get_ip_callback_ex(kIp, kMask, kGateway, kDns);
  EXPECT_EQ(Commands(), Repeat({"/sbin/ifconfig br0 10.77.0.5",
                                "/sbin/ifconfig br0 netmask 255.255.255.0",
                                "route add default gw 10.77.0.1"},
                               5));
  EXPECT_EQ(StatusText(STATUS_KEY_IP), kIp);
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1), NETWORK_STATE_UP);
  EXPECT_EQ(listener_.States(), std::vector<int>{NETWORK_STATE_UP});
  auto queued = CMessageHandle::Instance()->QueuedMsgs();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].id, LINKWARDEN_MSG_ADDRESS_CHANGED);
}

TEST_F(DhcpHandleTest, LeaseUsesTheVlanInterface) {
  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_VLAN_ENABLE, 1);
  cfg_set_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_VLAN_ID, "20");
  CDhcpHandle::get_ip_callback_ex(kIp, nullptr, nullptr, nullptr);
  EXPECT_EQ(Commands(), Repeat({"/sbin/ifconfig br0.20 10.77.0.5"}, 5))
      << "no mask and no gateway: the address command alone";
}

TEST_F(DhcpHandleTest, EmptyGatewayBuildsNoRouteCommand) {
  CDhcpHandle::get_ip_callback_ex(kIp, kMask, "", kDns);
  EXPECT_EQ(Commands(),
            Repeat({"/sbin/ifconfig br0 10.77.0.5", "/sbin/ifconfig br0 netmask 255.255.255.0"}, 5));
  EXPECT_EQ(listener_.States(), std::vector<int>{NETWORK_STATE_UP});
}

TEST_F(DhcpHandleTest, LeaseWithTextsThatAreNoAddressRunsNothing) {
  const struct {
    const char *ip;
    const char *mask;
    const char *gateway;
    const char *field;
  } cases[] = {
      {"10.77.0.5;reboot", kMask, kGateway, "address"},
      {"10.77.0.5 ", kMask, kGateway, "address"},
      {"10.77.0", kMask, kGateway, "address"},
      {"10.77.0.5.6", kMask, kGateway, "address"},
      {"256.1.1.1", kMask, kGateway, "address"},
      {"0x0a.1.1.1", kMask, kGateway, "address"},
      {"", kMask, kGateway, "address"},
      {kIp, "255.255.255.0 && reboot", kGateway, "netmask"},
      {kIp, "ffffff00", kGateway, "netmask"},
      {kIp, kMask, "$(reboot)", "gateway"},
      {kIp, kMask, "10.77.0.1\nreboot", "gateway"},
      {kIp, kMask, "10.77.0.1 10.77.0.2", "gateway"},
  };
  for (const auto &c : cases) {
    TempRoot root;
    root.ScriptCommand("*", 0);
    CDhcpHandle::get_ip_callback_ex(c.ip, c.mask, c.gateway, kDns);
    EXPECT_TRUE(root.Lines("/var/log/commands").empty()) << c.ip << " " << c.mask << " " << c.gateway;
    EXPECT_EQ(StatusText(STATUS_KEY_IP), "<unset>");
    EXPECT_EQ(cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1), -1);
    bool logged = false;
    for (const auto &line : root.Lines("/var/log/messages")) {
      if (line.rfind("3 ", 0) == 0 && line.find(std::string("bad ") + c.field) != std::string::npos)
        logged = true;
    }
    EXPECT_TRUE(logged) << c.ip << " " << c.mask << " " << c.gateway;
  }
  EXPECT_TRUE(listener_.States().empty());
}

TEST_F(DhcpHandleTest, UnchangedLeaseComparesTrimmedCopiesAndRunsNothing) {
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, kIp);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_GATEWAY, kGateway);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_DNS1, kDns);
  // Read-only texts: writing through them would crash the test.
  static const char gateway[] = " 10.77.0.1\t";
  static const char dns[] = "10.77.0.53 ";
  CDhcpHandle::get_ip_callback_ex(kIp, kMask, gateway, dns);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(listener_.States().empty());
  EXPECT_STREQ(gateway, " 10.77.0.1\t");
}

TEST_F(DhcpHandleTest, ChangedDnsAloneAppliesTheLeaseWithTheTrimmedGateway) {
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, kIp);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_GATEWAY, kGateway);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_DNS1, "10.77.0.99");
  CDhcpHandle::get_ip_callback_ex(kIp, nullptr, " 10.77.0.1 ", kDns);
  EXPECT_EQ(Commands(), Repeat({"/sbin/ifconfig br0 10.77.0.5", "route add default gw 10.77.0.1"}, 5));
  EXPECT_EQ(listener_.States(), std::vector<int>{NETWORK_STATE_UP});
}

TEST_F(DhcpHandleTest, LeasesThatAreDroppedChangeNothing) {
  CDhcpHandle::get_ip_callback_ex(nullptr, kMask, kGateway, kDns);
  CDhcpHandle::get_ip_callback_ex("0.0.0.0", kMask, kGateway, kDns);
  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_TYPE, STATIC_IP);
  CDhcpHandle::get_ip_callback_ex(kIp, kMask, kGateway, kDns);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(StatusText(STATUS_KEY_IP), "<unset>");
  EXPECT_TRUE(listener_.States().empty());
}

TEST_F(DhcpHandleTest, LeaseWhileTheNetworkIsOffPublishesNothing) {
  CNetStatusHandle::Instance()->HandleWiredLink(0);
  listener_.Clear();
  root_.Write("/var/log/commands", "");
  CDhcpHandle::get_ip_callback_ex(kIp, kMask, kGateway, kDns);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(StatusText(STATUS_KEY_IP), "");
  EXPECT_TRUE(listener_.States().empty());
}

TEST_F(DhcpHandleTest, FailureOnTheWiredSideShowsObtainingAndClearsTheAddress) {
  CDhcpHandle::OnDhcpFailed();
  EXPECT_EQ(StatusText(STATUS_KEY_IP), OBTAINING_IP_TEXT);
  EXPECT_EQ(Commands(), std::vector<std::string>{"ifconfig br0 0.0.0.1"});
  EXPECT_EQ(listener_.States(), std::vector<int>{NETWORK_STATE_OBTAINING});

  CDhcpHandle::renew_failed_callback();
  EXPECT_EQ(Commands().size(), 2u);
  EXPECT_EQ(listener_.States(), (std::vector<int>{3, 3}));
}

TEST_F(DhcpHandleTest, FailureWithWifiPrimaryLeavesTheWiredPortAlone) {
  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 1);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, "192.168.8.8");
  CDhcpHandle::OnDhcpFailed();
  // The Wi-Fi status is reset (router values, wlan0 cleared, state 0), not
  // the wired one.
  EXPECT_EQ(StatusText(STATUS_KEY_IP), "10.0.0.1");
  for (const std::string &command : Commands()) {
    EXPECT_EQ(command.find("br0"), std::string::npos) << command;
  }
  EXPECT_EQ(Commands().front(), "ifconfig wlan0 0.0.0.1");
  EXPECT_EQ(listener_.States(),
            (std::vector<int>{NETWORK_STATE_OBTAINING, NETWORK_STATE_DOWN, NETWORK_STATE_OBTAINING}));
}

TEST_F(DhcpHandleTest, PlainLeaseCallbackPublishesTheAddress) {
  CDhcpHandle::get_ip_callback(inet_addr("10.77.0.254"), inet_addr(kIp));
  EXPECT_EQ(StatusText(STATUS_KEY_IP), kIp);
  EXPECT_EQ(listener_.States(), std::vector<int>{NETWORK_STATE_UP});
  EXPECT_TRUE(Commands().empty());
}

TEST_F(DhcpHandleTest, OptionRequestHooks) {
  CDhcpHandle *dhcp = CDhcpHandle::Instance();
  EXPECT_EQ(dhcp->GetPendingRequest(), -1);
  dhcp->SetPendingRequest(17);
  EXPECT_EQ(dhcp->GetPendingRequest(), 17);
  dhcp->SetCustomOptionCode(200);
  EXPECT_EQ(g_byCustomOption, 200);
  EXPECT_EQ(g_iDhcpTimerId, 0);
}

}  // namespace
