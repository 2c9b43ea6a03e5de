// The network-setting orchestration, on the paths that start no DHCP client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg.h"
#include "cfg_text.h"
#include "config_keys.h"
#include "dhcp_handle.h"
#include "file_handle.h"
#include "message_handle.h"
#include "net_status_handle.h"
#include "status_listener.h"
#include "singleton_fixture.h"
#include "temp_root.h"
#include "vzlog.h"
#include "wifi_control.h"

namespace {

class NetworkSettingTest : public SingletonFixture {
 protected:
  void SetUp() override {
    SingletonFixture::SetUp();
    vz_log_init("lw_setting_test", 7);
    root_.ScriptCommand("ifconfig *", 0);
    root_.ScriptCommand("/app/scripts/*", 0);
    root_.ScriptCommand("killall *", 0);
  }
  CMessageHandle *handle() { return CMessageHandle::Instance(); }
  std::string Log() { return root_.Read("/var/log/messages"); }
  // Offset of a log text, npos when missing.
  size_t At(const std::string &text) { return Log().find(text); }
  void Set(int key, int value) { cfg_set_int(CONFIG_SECTION_NETWORK, key, value); }

  StatusListener listener_;
};

TEST_F(NetworkSettingTest, WiredStaticPortModeForcesStaticLanType) {
  Set(CONFIG_KEY_WIRED_IP_MODE, 2);
  Set(CONFIG_KEY_LAN_TYPE, LAN_TYPE_DHCP);
  handle()->HandleNetworkSetting();
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_TYPE, -1), STATIC_IP);
  // The first request after start leaves Wi-Fi mode once (state 0).
  EXPECT_EQ(listener_.States(), (std::vector<int>{NETWORK_STATE_DOWN, NETWORK_STATE_OBTAINING}));
  EXPECT_EQ(StatusText(STATUS_KEY_IP), OBTAINING_IP_TEXT);
  EXPECT_NE(At("Network type is static ip."), std::string::npos) << Log();
  EXPECT_EQ(At("TriggerApipa"), std::string::npos) << "no fallback with 5/15 = 2";
  EXPECT_EQ(At("Network type is dhcp."), std::string::npos);
}

TEST_F(NetworkSettingTest, WiredStaticArmsTheFallbackThenStopsItBeforeTheAddress) {
  Set(CONFIG_KEY_LAN_TYPE, STATIC_IP);
  handle()->HandleNetworkSetting();
  size_t trigger = At("TriggerApipa"), stop = At("StopApipa"), marker = At("SetNetwork 496"),
         setStatic = At("SetStaticIP");
  ASSERT_NE(trigger, std::string::npos) << Log();
  EXPECT_LT(trigger, stop);
  EXPECT_LT(stop, marker);
  EXPECT_LT(marker, setStatic);
}

TEST_F(NetworkSettingTest, LinkDownAfterThePollOnlyRefreshesTheCache) {
  CNetStatusHandle::Instance()->HandleWiredLink(0);
  listener_.Clear();
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, "kept");
  handle()->SetNetwork();
  EXPECT_NE(At("SetNetwork, Current network is off, exit."), std::string::npos) << Log();
  EXPECT_TRUE(listener_.States().empty());
  EXPECT_EQ(StatusText(STATUS_KEY_IP), "kept");
  // The cache was refreshed: an unchanged section from the aux peer is no change.
  EXPECT_EQ(CFileHandle::Instance()->UpdateLanConfig(nullptr), 0);
}

TEST_F(NetworkSettingTest, InvalidLanTypeStaysObtaining) {
  Set(CONFIG_KEY_LAN_TYPE, 5);
  handle()->SetNetwork();
  EXPECT_EQ(listener_.States(), std::vector<int>{NETWORK_STATE_OBTAINING});
  EXPECT_NE(At("Invalid network type <5>."), std::string::npos) << Log();
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1), NETWORK_STATE_OBTAINING);
}

TEST_F(NetworkSettingTest, WifiPrimaryTouchesOnlyTheWiredPortSetting) {
  const struct {
    int wiredMode;
    const char *expected;
    const char *absent;
  } cases[] = {{2, "SetSecondaryStaticIP", "TriggerApipa"}, {0, "TriggerApipa", "SetSecondaryStaticIP"}};
  Set(CONFIG_KEY_LINK_TYPE, 1);
  Set(CONFIG_KEY_LAN_TYPE, LAN_TYPE_DHCP);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.wiredMode);
    root_.Write("/var/log/messages", "");
    Set(CONFIG_KEY_WIRED_IP_MODE, c.wiredMode);
    handle()->HandleNetworkSetting();
    EXPECT_NE(At(c.expected), std::string::npos) << Log();
    EXPECT_EQ(At(c.absent), std::string::npos) << Log();
    EXPECT_EQ(At("Network type is"), std::string::npos) << "no wired address while Wi-Fi is primary";
    EXPECT_EQ(cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_TYPE, -1), LAN_TYPE_DHCP);
  }
  // Only entering Wi-Fi mode, on the first request, publishes a state.
  EXPECT_EQ(listener_.States(), std::vector<int>{NETWORK_STATE_DOWN});
}

TEST_F(NetworkSettingTest, WiredRequestWithoutRereadingTheFallbackSettings) {
  Set(CONFIG_KEY_LINK_TYPE, 1);
  handle()->HandleWiredNetworkSetting();
  EXPECT_NE(At("SetSecondaryStaticIP"), std::string::npos) << Log();
  EXPECT_TRUE(listener_.States().empty());

  Set(CONFIG_KEY_LINK_TYPE, 0);
  Set(CONFIG_KEY_LAN_TYPE, STATIC_IP);
  handle()->HandleWiredNetworkSetting();
  // Leaving Wi-Fi mode (state 0), then the address.
  EXPECT_EQ(listener_.States(), (std::vector<int>{NETWORK_STATE_DOWN, NETWORK_STATE_OBTAINING}));
  EXPECT_EQ(At("TriggerApipa"), std::string::npos) << "5/15 is not looked at";
}

TEST_F(NetworkSettingTest, CustomOptionCodeOnlyFrom1To254) {
  const struct {
    int configured;
    int held;
  } cases[] = {{24, 24}, {0, 24}, {255, 24}, {300, 24}, {-1, 24}, {1, 1}, {254, 254}};
  g_byCustomOption = 0;
  for (const auto &c : cases) {
    cfg_set_int(CONFIG_SECTION_PROVISIONING, CONFIG_KEY_DHCP_CUSTOM_OPTION, c.configured);
    handle()->HandleProvagentSetting();
    EXPECT_EQ(g_byCustomOption, c.held) << c.configured;
  }
}

TEST_F(NetworkSettingTest, OptionRequestLeavesNoPendingRequest) {
  for (int code : {0, 0x178, 255, 66}) {
    handle()->OnDhcpOptionRequest(17, code);
    EXPECT_LT(CDhcpHandle::Instance()->GetPendingRequest(), 0) << code;
  }
}

}  // namespace
