// The configuration and status facade against a real store under a private
// device root.
#include "file_handle.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "cfg.h"
#include "cfg_text.h"
#include "message_handle.h"
#include "status_listener.h"
#include "singleton_fixture.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

class FileHandleTest : public SingletonFixture {
 protected:
  CFileHandle *file() { return CFileHandle::Instance(); }
};

struct IfNameCase {
  int link_type;
  int vlan_enable;
  const char *vlan_id;  // null: key not set
  const char *expected;
  bool rejected;
};

TEST_F(FileHandleTest, GetIfNameFollowsLinkTypeAndAcceptsOnlyValidVlanIds) {
  const IfNameCase cases[] = {
      {0, 0, nullptr, "br0", false},
      {2, 0, "20", "br0", false},
      {1, 1, "20", "wlan0", false},
      {0, 2, "20", "br0", false},
      {0, 1, "20", "br0.20", false},
      {0, 1, "1", "br0.1", false},
      {0, 1, "4094", "br0.4094", false},
      {0, 1, nullptr, "br0", true},  // default "0"
      {0, 1, "0", "br0", true},
      {0, 1, "4095", "br0", true},
      {0, 1, "12a", "br0", true},
      {0, 1, "-5", "br0", true},
      {0, 1, "", "br0", true},
      {0, 1, " 20", "br0", true},
      {0, 1, "1;reboot", "br0", true},
      {0, 1, "00020", "br0", true},
  };
  for (const auto &c : cases) {
    TempRoot root;
    cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, c.link_type);
    cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_VLAN_ENABLE, c.vlan_enable);
    if (c.vlan_id) cfg_set_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_VLAN_ID, c.vlan_id);
    char name[16] = "garbage";
    EXPECT_EQ(file()->GetIfName(name, sizeof name), 0);
    EXPECT_STREQ(name, c.expected) << "vlan id " << (c.vlan_id ? c.vlan_id : "(unset)");
    bool logged = root.Read("/var/log/messages").find("invalid VLAN id") != std::string::npos;
    EXPECT_EQ(logged, c.rejected) << "vlan id " << (c.vlan_id ? c.vlan_id : "(unset)");
  }
}

TEST_F(FileHandleTest, GetIfNameBoundsTheCallersBuffer) {
  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_VLAN_ENABLE, 1);
  cfg_set_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_VLAN_ID, "4094");
  char name[6] = {0};
  file()->GetIfName(name, sizeof name);
  EXPECT_STREQ(name, "br0.4");
  EXPECT_EQ(file()->GetIfName(nullptr, 16), -1);
}

TEST_F(FileHandleTest, GetOffsetTimeOfZoneTexts) {
  const struct {
    const char *zone;
    int seconds;
  } cases[] = {
      {"GMT+8:00", 8 * 3600},
      {"GMT-5:30", -(5 * 3600 + 30 * 60)},
      {"GMT+5", 5 * 3600},
      {"GMT+10:00", 10 * 3600},
      {"GMT", 0},
      {"GMT+", 0},
      {"GMT8:00", 0},        // '8' is taken as the sign, ":00" is left
      {"+1:2:3", 3720},      // hours before the last colon, minutes after the first
      {"xGMT+2:00", 7200},   // the first three characters are skipped, not "GMT"
      {"GMT-0:45", -45 * 60},
      {"", 0},
      {"GMT+99999999999999", INT_MAX},  // saturates instead of overflowing
      {"GMT-99999999999999", INT_MIN},
  };
  for (const auto &c : cases) EXPECT_EQ(file()->GetOffsetTime(c.zone), c.seconds) << c.zone;
  EXPECT_EQ(file()->GetOffsetTime(nullptr), 0);
}

TEST_F(FileHandleTest, UpdateLanConfigSeesEveryLanSettingAndNothingElse) {
  LanConfig cache = {};
  EXPECT_EQ(file()->UpdateLanConfig(&cache), 0) << "empty store equals a zeroed cache";

  const int counted_ints[] = {CONFIG_KEY_LAN_TYPE,        CONFIG_KEY_PC_PORT_TYPE,
                              CONFIG_KEY_NET_22,          CONFIG_KEY_WIFI_ENC_MODE,
                              CONFIG_KEY_WIFI_NETWORK_ID, CONFIG_KEY_LINK_TYPE};
  const int counted_texts[] = {CONFIG_KEY_LAN_IP,     CONFIG_KEY_LAN_MASK,  CONFIG_KEY_LAN_GATEWAY,
                               CONFIG_KEY_LAN_DNS1,   CONFIG_KEY_LAN_DNS2,  CONFIG_KEY_NET_20,
                               CONFIG_KEY_NET_21,     CONFIG_KEY_NET_23,    CONFIG_KEY_NET_24,
                               CONFIG_KEY_WIFI_SSID,  CONFIG_KEY_WIFI_KEY};
  for (int key : counted_ints) {
    cfg_set_int(CONFIG_SECTION_NETWORK, key, 7);
    EXPECT_EQ(file()->UpdateLanConfig(&cache), 1) << "5/" << key;
    EXPECT_EQ(file()->UpdateLanConfig(&cache), 0) << "5/" << key;
  }
  for (int key : counted_texts) {
    cfg_set_string(CONFIG_SECTION_NETWORK, key, "x");
    EXPECT_EQ(file()->UpdateLanConfig(&cache), 1) << "5/" << key;
    EXPECT_EQ(file()->UpdateLanConfig(&cache), 0) << "5/" << key;
  }
  EXPECT_STREQ(cache.szIp, "x");
  EXPECT_EQ(cache.nNet22, 7);

  const int ignored[] = {CONFIG_KEY_WIFI_ACTION,   CONFIG_KEY_WIRED_IP_MODE, CONFIG_KEY_APIPA_ENABLE,
                         CONFIG_KEY_VLAN_ENABLE,   CONFIG_KEY_VLAN_ID,       CONFIG_KEY_ROUTER_ENABLE};
  for (int key : ignored) {
    cfg_set_int(CONFIG_SECTION_NETWORK, key, 2);
    EXPECT_EQ(file()->UpdateLanConfig(&cache), 0) << "5/" << key;
  }
}

TEST_F(FileHandleTest, UpdateLanConfigWithoutCacheUsesItsOwn) {
  cfg_set_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_IP, "192.168.1.20");
  EXPECT_EQ(file()->UpdateLanConfig(nullptr), 1);
  EXPECT_EQ(file()->UpdateLanConfig(nullptr), 0);
  LanConfig other = {};
  EXPECT_EQ(file()->UpdateLanConfig(&other), 1) << "a caller's cache is separate";
}

TEST_F(FileHandleTest, SetStatusStoresBeforeItBroadcasts) {
  StatusListener listener;
  EXPECT_EQ(file()->SetStatus(NETWORK_STATE_IP_CONFLICT), 0);
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1), 2);
  EXPECT_EQ(listener.States(), std::vector<int>{NETWORK_STATE_IP_CONFLICT});
}

TEST_F(FileHandleTest, SetLocalIpPublishesTheAddressAndWhatTheInterfaceShows) {
  root_.Write("/etc/resolv.conf", "nameserver 10.9.0.53\nnameserver 10.9.0.54\n");
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_NETMASK, "stale");
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_GATEWAY, "stale");

  EXPECT_EQ(file()->SetLocalIp("10.9.0.7"), 0);
  EXPECT_EQ(StatusText(STATUS_KEY_IP), "10.9.0.7");
  EXPECT_EQ(StatusText(STATUS_KEY_NETMASK), "") << "br0 does not exist here";
  EXPECT_EQ(StatusText(STATUS_KEY_GATEWAY), "");
  EXPECT_EQ(StatusText(STATUS_KEY_DNS1), "10.9.0.53");
  EXPECT_EQ(StatusText(STATUS_KEY_DNS2), "10.9.0.54");
  char cached[48] = {0};
  file()->GetLocalIp(cached);
  EXPECT_STREQ(cached, "10.9.0.7");
  auto queued = CMessageHandle::Instance()->QueuedMsgs();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].id, LINKWARDEN_MSG_ADDRESS_CHANGED);
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1), -1)
      << "the state is the caller's business";

  EXPECT_EQ(file()->SetLocalIp(nullptr), -1);
  EXPECT_EQ(StatusText(STATUS_KEY_IP), "10.9.0.7");
}

TEST_F(FileHandleTest, ClearAndRouterStatus) {
  file()->SetRouterNetStatus();
  EXPECT_EQ(StatusText(STATUS_KEY_IP), "10.0.0.1");
  EXPECT_EQ(StatusText(STATUS_KEY_NETMASK), "255.255.255.0");
  EXPECT_EQ(StatusText(STATUS_KEY_GATEWAY), "10.0.0.1");
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_DNS1, "10.0.0.53");
  file()->ClearNetStatus();
  for (int key = STATUS_KEY_IP; key <= STATUS_KEY_DNS2; ++key) EXPECT_EQ(StatusText(key), "");
}

TEST_F(FileHandleTest, SetInitLocalIpShowsTheObtainingTextOnlyOnTheWiredSide) {
  StatusListener listener;
  file()->SetInitLocalIp();
  EXPECT_EQ(StatusText(STATUS_KEY_IP), OBTAINING_IP_TEXT);

  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 1);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, "192.168.5.5");
  file()->SetInitLocalIp();
  EXPECT_EQ(StatusText(STATUS_KEY_IP), "192.168.5.5");
  EXPECT_EQ(listener.States(), (std::vector<int>{3, 3}));
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1), 3);
}

TEST_F(FileHandleTest, UpdateTimeZoneReportsAChangeOnce) {
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, "GMT+1:00");
  EXPECT_EQ(file()->GetTimeZoneOffset(), 3600) << "read at construction";
  EXPECT_EQ(file()->UpdateTimeZone(), 0);
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, "GMT+2:00");
  EXPECT_EQ(file()->UpdateTimeZone(), 1);
  EXPECT_EQ(file()->GetTimeZoneOffset(), 7200);
  EXPECT_EQ(file()->UpdateTimeZone(), 0);
}

TEST_F(FileHandleTest, GetNTPInfoReadsTheTimeSettings) {
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 1);
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, "GMT-5:30");
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_NTP_SERVER1, "pool.example");
  cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_NTP_INTERVAL, "123456789012345");
  NtpInfo info = {};
  EXPECT_EQ(file()->GetNTPInfo(&info), 0);
  EXPECT_EQ(info.nEnable, 1);
  EXPECT_EQ(info.nTimeZoneOffset, -19800);
  EXPECT_STREQ(info.szServer1, "pool.example");
  EXPECT_STREQ(info.szServer2, "");
  EXPECT_STREQ(info.szInterval, "12345678901") << "cut to its 12 bytes";
  EXPECT_EQ(file()->GetNTPInfo(nullptr), -1);
}

TEST_F(FileHandleTest, StrTrimCRLFEndsTheTextAtItsFirstLineBreak) {
  char crlf[] = "10.0.0.1\r\nrest";
  EXPECT_STREQ(file()->StrTrimCRLF(crlf), "10.0.0.1");
  char empty[] = "";
  EXPECT_STREQ(file()->StrTrimCRLF(empty), "");
  EXPECT_EQ(file()->StrTrimCRLF(nullptr), nullptr);
}

}  // namespace
