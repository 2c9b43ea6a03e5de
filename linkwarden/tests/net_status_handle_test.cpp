// The wired-link monitor's passes, driven with the link state a pass read.
#include "net_status_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg.h"
#include "cfg_text.h"
#include "dhcp_handle.h"
#include "file_handle.h"
#include "ipc.h"
#include "message_handle.h"
#include "status_listener.h"
#include "singleton_fixture.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

class NetStatusTest : public SingletonFixture {
 protected:
  void SetUp() override {
    SingletonFixture::SetUp();
    root_.ScriptCommand("ifconfig *", 0);
  }
  CNetStatusHandle *monitor() { return CNetStatusHandle::Instance(); }
  std::vector<std::string> Commands() { return root_.Lines("/var/log/commands"); }
  int HandleNetworkPosts() {
    int n = 0;
    for (const auto &m : CMessageHandle::Instance()->QueuedMsgs()) {
      if (m.id == LINKWARDEN_MSG_HANDLE_NETWORK) ++n;
    }
    return n;
  }
  void SetStatusAddresses() {
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, "10.5.0.9");
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_NETMASK, "255.255.0.0");
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_GATEWAY, "10.5.0.1");
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_DNS1, "10.5.0.53");
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_DNS2, "10.5.0.54");
  }

  StatusListener listener_;
};

TEST_F(NetStatusTest, LinkUpPublishesUpThenObtainingAndAsksForTheSettings) {
  EXPECT_EQ(monitor()->IsNetworkOn(), -1) << "no pass yet counts as on";
  EXPECT_EQ(monitor()->HandleWiredLink(1), 1);
  EXPECT_EQ(listener_.States(), (std::vector<int>{NETWORK_STATE_UP, NETWORK_STATE_OBTAINING}));
  EXPECT_EQ(StatusText(STATUS_KEY_IP), OBTAINING_IP_TEXT);
  EXPECT_EQ(HandleNetworkPosts(), 1);
  EXPECT_EQ(monitor()->IsNetworkOn(), 1);

  EXPECT_EQ(monitor()->HandleWiredLink(1), 1) << "unchanged link: wait and beat";
  EXPECT_EQ(listener_.States().size(), 2u);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(NetStatusTest, LinkDownTearsTheWiredConfigurationDown) {
  SetStatusAddresses();
  EXPECT_EQ(monitor()->HandleWiredLink(0), 1);
  EXPECT_EQ(listener_.States(), std::vector<int>{NETWORK_STATE_DOWN});
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1), 0);
  for (int key = STATUS_KEY_IP; key <= STATUS_KEY_DNS2; ++key) EXPECT_EQ(StatusText(key), "");
  EXPECT_EQ(Commands(), std::vector<std::string>{"ifconfig br0 0.0.0.1"});
  EXPECT_EQ(monitor()->IsNetworkOn(), 0);
  EXPECT_EQ(HandleNetworkPosts(), 0);
}

// A busy status above 1, negative ones included, at a link loss.
class NetStatusBusyTest : public NetStatusTest, public ::testing::WithParamInterface<int> {};

TEST_P(NetStatusBusyTest, LinkLossOnlyHidesTheAddressUntilTheLinkReturns) {
  monitor()->HandleWiredLink(1);
  SetStatusAddresses();
  cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_BUSY_STATUS, GetParam());
  listener_.Clear();

  EXPECT_EQ(monitor()->HandleWiredLink(0), 0) << "the next pass follows at once";
  EXPECT_EQ(listener_.States(), std::vector<int>{NETWORK_STATE_DOWN});
  EXPECT_EQ(StatusText(STATUS_KEY_IP), "0.0.0.0");
  EXPECT_EQ(StatusText(STATUS_KEY_GATEWAY), "10.5.0.1") << "other keys stay";
  EXPECT_TRUE(Commands().empty());

  CMessageHandle::DestroyInstance();  // forget the first post
  listener_.Clear();
  EXPECT_EQ(monitor()->HandleWiredLink(1), 0);
  EXPECT_EQ(listener_.States(), std::vector<int>{NETWORK_STATE_UP});
  EXPECT_EQ(StatusText(STATUS_KEY_IP), "10.5.0.9");
  EXPECT_EQ(HandleNetworkPosts(), 0) << "the settings are not applied again";
  EXPECT_TRUE(Commands().empty());
}

INSTANTIATE_TEST_SUITE_P(BusyValues, NetStatusBusyTest, ::testing::Values(2, 3, -1));

TEST_F(NetStatusTest, BusyOneIsAnOrdinaryLinkLoss) {
  monitor()->HandleWiredLink(1);
  cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_BUSY_STATUS, 1);
  EXPECT_EQ(monitor()->HandleWiredLink(0), 1);
  EXPECT_EQ(StatusText(STATUS_KEY_IP), "");
  EXPECT_EQ(Commands(), std::vector<std::string>{"ifconfig br0 0.0.0.1"});
}

TEST_F(NetStatusTest, RestoredObtainingTextIsFollowedByTheObtainingState) {
  monitor()->HandleWiredLink(1);  // 29/21 now holds the obtaining text
  cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_BUSY_STATUS, 2);
  monitor()->HandleWiredLink(0);
  listener_.Clear();
  monitor()->HandleWiredLink(1);
  EXPECT_EQ(listener_.States(), (std::vector<int>{NETWORK_STATE_UP, NETWORK_STATE_OBTAINING}));
  EXPECT_EQ(StatusText(STATUS_KEY_IP), OBTAINING_IP_TEXT);
}

TEST_F(NetStatusTest, WifiModeOnlyFollowsTheLinkWithTheBridge) {
  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 1);
  monitor()->HandleWiredLink(1);
  listener_.Clear();

  monitor()->HandleWifiModeLink(1);
  monitor()->HandleWifiModeLink(1);
  monitor()->HandleWifiModeLink(0);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"ifconfig br0 up", "ifconfig br0 down"}));
  EXPECT_TRUE(listener_.States().empty());

  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 0);
  EXPECT_EQ(monitor()->IsNetworkOn(), -1);
  monitor()->HandleWiredLink(1);
  EXPECT_EQ(listener_.States(), (std::vector<int>{NETWORK_STATE_UP, NETWORK_STATE_OBTAINING}))
      << "back on the wired side the link counts as changed";
}

TEST_F(NetStatusTest, RunAsksForTheSettingsOnceAndEndsWithTheQuitFlag) {
  set_quitflag(1);
  EXPECT_EQ(monitor()->Run(), 1);
  set_quitflag(0);
  EXPECT_EQ(HandleNetworkPosts(), 1);
  EXPECT_TRUE(listener_.States().empty());
}

}  // namespace
