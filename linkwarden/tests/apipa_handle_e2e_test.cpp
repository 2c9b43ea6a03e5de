// The link-local fallback on a real LAN: the address from the two keys goes
// on br0 only when no host holds it, and never over a lease that arrived
// during the probe.
#include "apipa_handle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "arp_lan_check.h"
#include "cfg.h"
#include "cfg_text.h"
#include "config_keys.h"
#include "dhcp_handle.h"
#include "e2e_steps.h"
#include "require.h"
#include "status_listener.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

constexpr const char *kLinkLocal = "169.254.105.7";
constexpr const char *kCommandPrefix = "ifconfig br0 169.254.";

std::string Describe(const std::vector<int> &states) { return ::testing::PrintToString(states); }

class ApipaHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vz_log_reset_level(7);
    root_.MakeDir("/etc");
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_APIPA_OCTET3, 5);
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_APIPA_OCTET4, 7);
  }
  void RunOnLan(const std::function<std::string(ArpLan &, StatusListener &)> &body) {
    CheckOnArpLan(root_, [&](ArpLan &lan, StatusListener &listener) {
      CApipaHandle::Instance()->UpdateApipaConfig();
      return body(lan, listener);
    });
  }
  int LinkLocalCommands() {
    int n = 0;
    for (const auto &line : root_.Lines("/var/log/commands")) n += line.rfind(kCommandPrefix, 0) == 0;
    return n;
  }

  TempRoot root_;
};

TEST_F(ApipaHandleTest, OctetsOutsideTheirRangesBuildNoAddress) {
  const struct {
    int octet3, octet4;
    int result;
    const char *ip;
  } cases[] = {{0, 1, 0, "169.254.100.1"},   {99, 254, 0, "169.254.199.254"},
               {5, 255, 0, "169.254.105.255"}, {0, 0, -1, nullptr},
               {-1, 5, -1, nullptr},          {100, 1, -1, nullptr},
               {5, 256, -1, nullptr}};
  for (const auto &c : cases) {
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_APIPA_OCTET3, c.octet3);
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_APIPA_OCTET4, c.octet4);
    EXPECT_EQ(CApipaHandle::Instance()->BuildApipaIp(), c.result) << c.octet3 << "." << c.octet4;
  }
}

TEST_F(ApipaHandleTest, FreeAddressGoesOnTheBridgeAndIsPublished) {
  RunOnLan([&](ArpLan &lan, StatusListener &listener) -> std::string {
    CApipaHandle::Instance()->TriggerApipa();
    REQUIRE(WaitFor([&] { return listener.States() == std::vector<int>{NETWORK_STATE_UP}; }, 8000),
            "states " + Describe(listener.States()));
    REQUIRE(BridgeAddresses() == std::string(kLinkLocal) + "/16", "br0 " + BridgeAddresses());
    REQUIRE(StatusText(STATUS_KEY_IP) == kLinkLocal, "29/21 " + StatusText(STATUS_KEY_IP));
    REQUIRE(root_.Read("/var/log/commands").find("ifconfig br0 169.254.105.7 netmask 255.255.0.0\n") !=
                std::string::npos,
            "command");
    std::vector<EthFrame> frames = lan.DeviceFrames();
    REQUIRE(!frames.empty(), "no probe");
    REQUIRE(frames[0] == ArpFrame(1, EthFrame(6, 0xff), MacBytes(kDeviceMac), "0.0.0.0", EthFrame(6, 0),
                                  kLinkLocal),
            "probe frame");
    return "";
  });
}

TEST_F(ApipaHandleTest, HeldAddressGivesStateFiveAndNoCommand) {
  RunOnLan([&](ArpLan &lan, StatusListener &listener) -> std::string {
    REQUIRE(lan.InPeer({"ip", "addr", "add", std::string(kLinkLocal) + "/16", "dev", "lanpeer"}) == 0,
            "peer address");
    CApipaHandle::Instance()->TriggerApipa();
    REQUIRE(WaitFor([&] { return !listener.States().empty(); }, 8000), "no state");
    sleep(2);  // the second pass of the posted semaphore
    std::vector<int> states = listener.States();
    REQUIRE(!states.empty() && std::all_of(states.begin(), states.end(),
                                            [](int s) { return s == NETWORK_STATE_APIPA_IN_USE; }),
            "states " + Describe(states));
    REQUIRE(LinkLocalCommands() == 0, "a link-local command ran");
    REQUIRE(BridgeAddresses().empty(), "br0 " + BridgeAddresses());
    return "";
  });
}

TEST_F(ApipaHandleTest, LeaseDuringTheProbeKeepsTheLinkLocalAddressOff) {
  RunOnLan([&](ArpLan &lan, StatusListener &listener) -> std::string {
    CApipaHandle::Instance()->TriggerApipa();
    REQUIRE(WaitFor([&] { return !lan.DeviceFrames().empty(); }, 8000), "no probe");
    CDhcpHandle::get_ip_callback_ex("10.77.0.50", "255.255.255.0", "10.77.0.1", "10.77.0.1");
    sleep(3);
    REQUIRE(listener.States() == std::vector<int>{NETWORK_STATE_UP},
            "states " + Describe(listener.States()));
    REQUIRE(StatusText(STATUS_KEY_IP) == "10.77.0.50", "29/21 " + StatusText(STATUS_KEY_IP));
    REQUIRE(BridgeAddresses() == "10.77.0.50/24", "br0 " + BridgeAddresses());
    REQUIRE(LinkLocalCommands() == 0, "a link-local command ran");
    return "";
  });
}

TEST_F(ApipaHandleTest, OctetsChangedDuringTheProbeSetOnlyTheNewAddress) {
  RunOnLan([&](ArpLan &lan, StatusListener &listener) -> std::string {
    CApipaHandle::Instance()->TriggerApipa();
    REQUIRE(WaitFor([&] { return !lan.DeviceFrames().empty(); }, 8000), "no probe");
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_APIPA_OCTET3, 6);
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_APIPA_OCTET4, 8);
    CApipaHandle::Instance()->UpdateApipaConfig();
    // The posted semaphore brings a second pass, which builds the new one.
    REQUIRE(WaitFor([&] { return !listener.States().empty(); }, 8000), "no state");
    REQUIRE(listener.States() == std::vector<int>{NETWORK_STATE_UP},
            "states " + Describe(listener.States()));
    REQUIRE(BridgeAddresses() == "169.254.106.8/16", "br0 " + BridgeAddresses());
    REQUIRE(StatusText(STATUS_KEY_IP) == "169.254.106.8", "29/21 " + StatusText(STATUS_KEY_IP));
    REQUIRE(LinkLocalCommands() == 1, "the old address was set too");
    return "";
  });
}

TEST_F(ApipaHandleTest, NoAttemptWhileTheWiredLinkIsDown) {
  RunOnLan([&](ArpLan &lan, StatusListener &listener) -> std::string {
    REQUIRE(lan.InPeer({"ip", "link", "set", "lanpeer", "down"}) == 0, "cable");
    usleep(300000);
    CApipaHandle::Instance()->TriggerApipa();
    sleep(3);
    REQUIRE(listener.States().empty(), "states " + Describe(listener.States()));
    REQUIRE(LinkLocalCommands() == 0, "a link-local command ran");
    REQUIRE(lan.DeviceFrames().empty(), "a probe went out");
    return "";
  });
}

}  // namespace
