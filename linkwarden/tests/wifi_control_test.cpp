// CWifiControl on the queue thread's side: the commands of each mode change,
// the requests to the agent byte for byte, the handling and forwarding of
// the agent's reports. Frames to the agent (70), the panel (2) and the aux
// peer (3) are caught on their sockets; command lines by the device seam.
#include "wifi_control.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cfg.h"
#include "cfg_text.h"
#include "config_keys.h"
#include "dhcp_handle.h"
#include "frame_listener.h"
#include "ipc.h"
#include "linkwarden_msg.h"
#include "message_handle.h"
#include "net_status_handle.h"
#include "singleton_fixture.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

// Calls the Wi-Fi controller directly on the test thread and checks what leaves it: command lines,
// frames to three receivers, saved settings and the held link status. Settings go into the network
// section first, then a mode change, a settings call or an agent message is made. Commands are
// read through NewCommands and frames through ToAgent, ToPanel and ToPeer, each returning what
// came since its last call. Those marks are shared by the steps of a test, so output left unread
// turns up in the next check.
constexpr int kMarker = 0x7E0002;
// Just the start of the client's command line; the tests compare it as a prefix and leave the rest
// open.
constexpr const char *kWifiClient = "udhcpc -f -B -i wlan0 ";

// The reset of the Wi-Fi status: wlan0 cleared, then the PC port reset.
const std::vector<std::string> kReset = {"ifconfig wlan0 0.0.0.1", "ifconfig eth1 down",
                                         "ifconfig eth1 up"};
// Both kills are one command line, so they make a single entry in the command log.
const std::vector<std::string> kStopWpa = {"killall wpa.sh;killall wpa_supplicant"};

std::vector<std::string> Join(const std::vector<std::vector<std::string>> &parts) {
  std::vector<std::string> all;
  for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Builds the agent's status record as raw bytes. The zero fill ends both texts and keeps unused
// bytes equal when whole records are compared. The copies are not bounded, so a text has to be
// shorter than its field.
std::string StatusRecord(int32_t status, const std::string &ssid, const std::string &reason = "") {
  std::string b(sizeof(WpaStatus), '\0');
  memcpy(&b[0], &status, 4);
  memcpy(&b[offsetof(WpaStatus, szReason)], reason.data(), reason.size());
  memcpy(&b[offsetof(WpaStatus, szSsid)], ssid.data(), ssid.size());
  return b;
}

// Holds one listener for each receiver and the marks that split commands and frames into those
// already checked and those still new.
class WifiControlTest : public SingletonFixture {
 protected:
  void SetUp() override {
    SingletonFixture::SetUp();
    vz_log_init("lw_wifi_test", 7);
    // Names the PC port that the expected reset commands take down and up again.
    setenv("DEVCTRL_PC_PORT", "eth1", 1);
    ipc_register(IPC_ID_LINKWARDEN);
    for (const char *glob : {"ifconfig *", "/app/scripts/*", "killall *"}) root_.ScriptCommand(glob, 0);
  }
  CWifiControl *wifi() { return CWifiControl::Instance(); }
  void Set(int key, int value) { cfg_set_int(CONFIG_SECTION_NETWORK, key, value); }
  void SetText(int key, const char *value) { cfg_set_string(CONFIG_SECTION_NETWORK, key, value); }
  std::vector<std::string> Commands() { return root_.Lines("/var/log/commands"); }
  // Section 5 as set is also the saved one.
  bool Section5Saved() { return root_.Read("/config/etc/5.conf") == root_.Read("/tmp/cfg/5"); }
  // Commands since the last call.
  std::vector<std::string> NewCommands() {
    std::vector<std::string> all = Commands();
    std::vector<std::string> fresh(all.begin() + static_cast<long>(seen_), all.end());
    // Moves the mark to the end of the log, so a test can also call this just to forget earlier
    // commands.
    seen_ = all.size();
    return fresh;
  }
  void Report(int32_t status, const std::string &ssid) {
    std::string r = StatusRecord(status, ssid);
    // Handled before the call returns, so link status and commands can be checked at once, without
    // waiting.
    wifi()->OnMessage(MSG_WPA2N_REPORT_STATUS, 0, 0, r.data(), static_cast<int>(r.size()));
  }
  // Every frame that reached the listener so far (a marker sent after the
  // frames under test shows that all of them were read), then forgets them.
  std::vector<Frame> Take(FrameListener &listener, int id) {
    ipc_send(id, kMarker, 0, 0, nullptr, 0);
    std::vector<Frame> frames;
    WaitFor([&] {
      frames = listener.Frames();
      // Both conditions are needed: after an earlier call the last frame is still that call's
      // marker, and without the count the wait would end before the new frames arrive.
      return frames.size() > taken_[id] && frames.back().id == kMarker;
    });
    std::vector<Frame> fresh;
    for (size_t i = taken_[id]; i < frames.size(); ++i) {
      if (frames[i].id != kMarker) fresh.push_back(frames[i]);
    }
    // Counts the marker too, so the next call starts behind it.
    taken_[id] = frames.size();
    return fresh;
  }
  // Without the network-state broadcasts, which reach id 70 too.
  std::vector<Frame> ToAgent() {
    std::vector<Frame> requests;
    for (const Frame &f : Take(agent_, IPC_ID_WPA)) {
      if (f.id != static_cast<int>(MSG_NETWORK_STATUS_CHANGE)) requests.push_back(f);
    }
    return requests;
  }
  std::vector<Frame> ToPanel() { return Take(panel_, IPC_ID_PANELAPP); }
  std::vector<Frame> ToPeer() { return Take(peer_, IPC_ID_AUX_PEER); }
  // The ids of the frames, and the network states broadcast among them.
  static std::vector<int> Ids(const std::vector<Frame> &frames) {
    std::vector<int> ids;
    for (const Frame &f : frames) {
      if (f.id != static_cast<int>(MSG_NETWORK_STATUS_CHANGE)) ids.push_back(f.id);
    }
    return ids;
  }
  static std::vector<int> States(const std::vector<Frame> &frames) {
    std::vector<int> states;
    for (const Frame &f : frames) {
      // The state travels in the first parameter of the broadcast.
      if (f.id == static_cast<int>(MSG_NETWORK_STATUS_CHANGE)) states.push_back(f.param1);
    }
    return states;
  }
  // Connected to ssid, with what it took forgotten.
  void Connect(const std::string &ssid) {
    // Has to come before the report, because reports are dropped while the link type is wired.
    Set(CONFIG_KEY_LINK_TYPE, 1);
    Report(kWpaStateConnected, ssid);
    ASSERT_EQ(wifi()->GetWifiLinkStatus(), kWifiLinkUp);
    // Called for their side effect: each one moves its mark past what connecting produced.
    ToAgent(), ToPanel(), ToPeer(), NewCommands();
  }

  FrameListener agent_{IPC_ID_WPA};
  FrameListener panel_{IPC_ID_PANELAPP};
  FrameListener peer_{IPC_ID_AUX_PEER};
  // Indexed by the receiver's id itself, hence 71 entries for ids up to 70. A listener with a
  // higher id would need a larger array.
  size_t taken_[IPC_ID_WPA + 1] = {};
  size_t seen_ = 0;
};

TEST_F(WifiControlTest, WiredToWifiToWiredRunsTheCommandsInOrder) {
  Set(CONFIG_KEY_LINK_TYPE, 1);
  Set(CONFIG_KEY_LAN_TYPE, STATIC_IP);
  Set(CONFIG_KEY_PC_PORT_TYPE, 0);
  EXPECT_EQ(wifi()->StartWifi(), 1);
  // The old agent is killed before the new one starts, and the router script is stopped before it
  // is started. The start follows because the PC port type is 0.
  EXPECT_EQ(NewCommands(), Join({kReset, kStopWpa, {"/app/scripts/wpa.sh&"},
                                 {"/app/scripts/wifi_nat.sh stop&", "/app/scripts/wifi_nat.sh start&"}}));
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_TYPE, -1), LAN_TYPE_DHCP) << "DHCP forced";
  // The default of -9 is neither 0 (connect) nor -1 (nothing pending), so a missing key cannot
  // pass as either.
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_ACTION, -9), 0) << "connect pending";
  EXPECT_TRUE(Section5Saved());
  EXPECT_EQ(StatusText(STATUS_KEY_IP), "10.0.0.1");
  EXPECT_EQ(StatusText(STATUS_KEY_NETMASK), "255.255.255.0");
  EXPECT_EQ(StatusText(STATUS_KEY_GATEWAY), "10.0.0.1");
  EXPECT_EQ(StatusText(STATUS_KEY_DNS1), "");
  EXPECT_EQ(States(ToPanel()), std::vector<int>{NETWORK_STATE_DOWN});

  wifi()->StartWifi();
  // The link type is still 1, so StopWifi does nothing. A caller has to store the wired type
  // first, as happens below.
  wifi()->StopWifi();
  EXPECT_TRUE(NewCommands().empty()) << "already in Wi-Fi mode";

  Set(CONFIG_KEY_LINK_TYPE, 0);
  // Stands in for the control socket, so that its removal can be seen.
  root_.Write("/var/run/wp/wlan0", "");
  wifi()->StopWifi();
  EXPECT_NE(access(root_.Host("/var/run/wp/wlan0").c_str(), F_OK), 0) << "the control socket is removed";
  // The agent and the router script are stopped before the interface is cleared; wlan0 goes down
  // after that, and the bridge comes up last.
  EXPECT_EQ(NewCommands(), Join({kStopWpa, {"/app/scripts/wifi_nat.sh stop&"}, kReset,
                                 {"ifconfig wlan0 down", "ifconfig br0 up"}}));
  EXPECT_EQ(StatusText(STATUS_KEY_IP), "");
  EXPECT_EQ(StatusText(STATUS_KEY_GATEWAY), "");
  EXPECT_EQ(States(ToPanel()), std::vector<int>{NETWORK_STATE_DOWN});
  wifi()->StopWifi();
  EXPECT_TRUE(NewCommands().empty()) << "already wired";
}

TEST_F(WifiControlTest, FirstStopWifiInWiredModeRunsTheLeaveSequenceOnce) {
  // No StartWifi came before, yet the commands run: a new object does not take wired mode for
  // granted and cleans up once.
  wifi()->StopWifi();
  EXPECT_EQ(NewCommands(), Join({kStopWpa, {"/app/scripts/wifi_nat.sh stop&"}, kReset,
                                 {"ifconfig wlan0 down", "ifconfig br0 up"}}));
  wifi()->StopWifi();
  EXPECT_TRUE(NewCommands().empty());
}

TEST_F(WifiControlTest, RouterScriptStartsOnlyForPcPortTypeZeroWithRouterEnabled) {
  const struct {
    int pcType;
    int routerEnable;
    bool started;
  } cases[] = {{-1, 1, false}, {0, 1, true}, {0, 0, false}, {1, 1, false}, {0, 2, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.pcType) + "/" + std::to_string(c.routerEnable));
    Set(CONFIG_KEY_PC_PORT_TYPE, c.pcType);
    Set(CONFIG_KEY_ROUTER_ENABLE, c.routerEnable);
    // Wired mode too: the panel's request does not look at the link type.
    wifi()->OnMessage(MSG_P2N_START_DHCP_SERVER, 0, 0, nullptr, 0);
    // Stop is issued in every case, even if nothing is started afterwards. The switch has to be
    // exactly 1: 2 does not count as enabled.
    std::vector<std::string> expected = {"/app/scripts/wifi_nat.sh stop&"};
    if (c.started) expected.push_back("/app/scripts/wifi_nat.sh start&");
    EXPECT_EQ(NewCommands(), expected);
  }
  wifi()->OnMessage(MSG_P2N_STOP_DHCP_SERVER, 0, 0, nullptr, 0);
  EXPECT_EQ(NewCommands(), std::vector<std::string>{"/app/scripts/wifi_nat.sh stop&"});
}

TEST_F(WifiControlTest, ConnectRequestIsThe284ByteFrame) {
  Set(CONFIG_KEY_LINK_TYPE, 1);
  SetText(CONFIG_KEY_WIFI_KEY, "secret");
  SetText(CONFIG_KEY_WIFI_SSID, "Home");
  Set(CONFIG_KEY_WIFI_NETWORK_ID, 7);
  Set(CONFIG_KEY_WIFI_ENC_MODE, 4);
  Set(CONFIG_KEY_WIFI_ACTION, 0);
  wifi()->HandleNetworkSetting(0, 0);
  std::vector<Frame> frames = ToAgent();
  ASSERT_EQ(frames.size(), 1u);
  // The body is the key at 0, the SSID at 128, the network id at 256 and the encryption mode at
  // 260, 264 bytes together. The frame length of 284 includes a 20-byte header.
  std::string expected(264, '\0');
  expected.replace(0, 6, "secret");
  expected.replace(128, 4, "Home");
  // The explicit length keeps the zero bytes of the literal. The configured id 7 is not sent: a
  // connect carries -1, four ff bytes, followed by mode 4 in little-endian order.
  expected.replace(256, 8, std::string("\xff\xff\xff\xff\x04\0\0\0", 8));
  const Frame &f = frames[0];
  EXPECT_EQ(f.len, 284);
  EXPECT_EQ(f.id, static_cast<int>(MSG_N2WPA_CONNECT_AP));
  EXPECT_EQ(f.from, IPC_ID_LINKWARDEN);
  EXPECT_EQ(f.param1, 0);
  EXPECT_EQ(f.param2, 0);
  EXPECT_EQ(f.data, expected);
  // Sending uses up the pending action, so the same connect is not repeated on the next settings
  // call.
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_ACTION, -9), -1);
  EXPECT_TRUE(Logged("ipc send to wpa connect ap, ssid=Home, encymode=4, networkid=-1"));
  EXPECT_FALSE(Logged("secret")) << "the key is never logged";
}

TEST_F(WifiControlTest, ConnectExtFollowsOnlyForTheVariantTagWithItsPoint) {
  const struct {
    const char *tag;
    int prefixCheck;
    std::vector<int> sent;
  } cases[] = {
      {"112.7", 1, {MSG_N2WPA_CONNECT_AP, MSG_N2WPA_CONNECT_EXT}},
      {"112.", 1, {MSG_N2WPA_CONNECT_AP, MSG_N2WPA_CONNECT_EXT}},
      {"1120", 1, {MSG_N2WPA_CONNECT_AP}},
      {"112", 1, {MSG_N2WPA_CONNECT_AP}},
      {"", 1, {MSG_N2WPA_CONNECT_AP}},
      {"112.7", 0, {MSG_N2WPA_CONNECT_AP}},
  };
  Set(CONFIG_KEY_LINK_TYPE, 1);
  SetText(CONFIG_KEY_WIFI_SSID, "Home");
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.prefixCheck));
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_VARIANT_TAG, c.tag);
    // Set again for each case, since the call before has reset it to -1.
    Set(CONFIG_KEY_WIFI_ACTION, 0);
    // The second argument turns on the variant check. The tag then has to begin with "112."
    // including the point, so "1120" and "112" get no second request.
    wifi()->HandleNetworkSetting(0, c.prefixCheck);
    EXPECT_EQ(Ids(ToAgent()), c.sent);
  }
  // No action pending and no force: nothing.
  wifi()->HandleNetworkSetting(0, 1);
  EXPECT_TRUE(ToAgent().empty());
  // An empty SSID sends no connect request.
  SetText(CONFIG_KEY_WIFI_SSID, "");
  // The first argument forces a connect without a pending action, so here the empty SSID is the
  // one thing that holds it back.
  wifi()->HandleNetworkSetting(1, 1);
  EXPECT_TRUE(ToAgent().empty());
}

TEST_F(WifiControlTest, DisconnectAndCancelSave) {
  Connect("Home");
  const struct {
    int action;
    const char *ssid;
    unsigned id;
    bool reset;
  } cases[] = {{2, "Other", MSG_N2WPA_CANCEL_SAVE, false}, {1, "Home", MSG_N2WPA_DISCONNECT, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.action);
    // Written in each round, because handling a disconnect or a cancel clears the stored SSID.
    SetText(CONFIG_KEY_WIFI_SSID, c.ssid);
    Set(CONFIG_KEY_WIFI_NETWORK_ID, 5);
    Set(CONFIG_KEY_WIFI_ACTION, c.action);
    wifi()->HandleNetworkSetting(0, 1);
    std::vector<Frame> frames = ToAgent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, static_cast<int>(c.id));
    ASSERT_EQ(frames[0].data.size(), 264u);
    EXPECT_EQ(frames[0].data.substr(128, strlen(c.ssid)), c.ssid);
    // Unlike a connect, which sends -1, these requests name the stored network. This is the low
    // byte of the id.
    EXPECT_EQ(frames[0].data[256], 5) << "the configured network id";
    EXPECT_EQ(CfgText(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_SSID), "");
    EXPECT_EQ(cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_ACTION, -9), -1);
    EXPECT_TRUE(Section5Saved());
    std::vector<int> states = States(ToPanel());
    // The network is reported down for the disconnect from the connected SSID; cancelling the save
    // of another network must not disturb the link.
    EXPECT_EQ(!states.empty() && states.front() == NETWORK_STATE_DOWN, c.reset);
  }
  // The held state stays: only an agent report changes it.
  EXPECT_EQ(wifi()->GetWifiLinkStatus(), kWifiLinkUp);
}

TEST_F(WifiControlTest, LinkStatusFollowsTheTakenReports) {
  EXPECT_EQ(wifi()->GetWifiLinkStatus(), kWifiLinkDown);
  Set(CONFIG_KEY_LINK_TYPE, 1);
  // The SSID is the same in each step, so no report is dropped for its name. A status without a
  // name of its own, such as 9, gives the "other" link value and not "down".
  const struct {
    int32_t reported;
    int link;
  } steps[] = {{kWpaStateConnected, kWifiLinkUp},     {kWpaStateObtaining, kWifiLinkOther},
               {9, kWifiLinkOther},                   {kWpaStateDisconnected, kWifiLinkDown},
               {kWpaStateConnected, kWifiLinkUp}};
  for (const auto &s : steps) {
    Report(s.reported, "Home");
    EXPECT_EQ(wifi()->GetWifiLinkStatus(), s.link) << s.reported;
  }
}

TEST_F(WifiControlTest, ReportsAreForwardedDecodedThenTakenOrIgnored) {
  Set(CONFIG_KEY_LINK_TYPE, 1);
  Set(CONFIG_KEY_LAN_TYPE, LAN_TYPE_DHCP);
  // The agent escapes bytes as text: \x41 is the letter A, so both receivers must get "AP".
  Report(kWpaStateConnected, "\\x41P");
  std::string decoded = StatusRecord(kWpaStateConnected, "AP");
  for (const std::vector<Frame> &frames : {ToPanel(), ToPeer()}) {
    ASSERT_EQ(Ids(frames), std::vector<int>{MSG_N2P_REPORT_STATUS});
    for (const Frame &f : frames) {
      if (f.id == static_cast<int>(MSG_N2P_REPORT_STATUS)) {
        EXPECT_EQ(f.data, decoded);
      }
    }
  }
  // Taken: DHCP on wlan0, then the PC port reset.
  std::vector<std::string> commands = NewCommands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.front().rfind(kWifiClient, 0), 0u) << commands.front();
  // The reset of the PC port comes last, after the DHCP client has been started.
  EXPECT_EQ(std::vector<std::string>(commands.end() - 2, commands.end()),
            (std::vector<std::string>{"ifconfig eth1 down", "ifconfig eth1 up"}));

  // Steps build on each other, starting from a link to "AP". A repeated "connected" and reports
  // about "B" that do not say connected are ignored; the last two concern "AP" and are broadcast.
  const struct {
    int32_t status;
    const char *ssid;
    bool ignored;
    std::vector<int> states;
  } steps[] = {
      {kWpaStateConnected, "AP", true, {}},
      {kWpaStateDisconnected, "B", true, {}},
      {kWpaStateObtaining, "B", true, {}},
      {kWpaStateObtaining, "AP", false, {NETWORK_STATE_OBTAINING}},
      {kWpaStateDisconnected, "AP", false, {NETWORK_STATE_DOWN}},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(std::string(s.ssid) + " " + std::to_string(s.status));
    // Emptied for each step, or an "ignore" line from an earlier one would satisfy the check.
    root_.Write("/var/log/messages", "");
    Report(s.status, s.ssid);
    std::vector<Frame> panel = ToPanel();
    EXPECT_EQ(Ids(panel), std::vector<int>{MSG_N2P_REPORT_STATUS}) << "always forwarded";
    EXPECT_EQ(Ids(ToPeer()), std::vector<int>{MSG_N2P_REPORT_STATUS});
    EXPECT_EQ(Logged(". ignore."), s.ignored);
    EXPECT_EQ(States(panel), s.states);
  }
  EXPECT_TRUE(ToAgent().empty());
}

TEST_F(WifiControlTest, OtherSsidIsTakenWhenItSaysConnected) {
  Connect("A");
  Report(kWpaStateDisconnected, "A");
  NewCommands();
  // The link to A is down by now. A report for another SSID is accepted when it says connected,
  // and the DHCP client starts for it.
  Report(kWpaStateConnected, "B");
  std::vector<std::string> commands = NewCommands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.front().rfind(kWifiClient, 0), 0u);
  EXPECT_EQ(wifi()->GetWifiLinkStatus(), kWifiLinkUp);
}

TEST_F(WifiControlTest, EmptySsidReportLeadsToAConnectWithoutTheVariantCheck) {
  Set(CONFIG_KEY_LINK_TYPE, 1);
  SetText(CONFIG_KEY_WIFI_SSID, "Home");
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_VARIANT_TAG, "112.1");
  Report(kWpaStateDisconnected, "");
  EXPECT_EQ(Ids(ToPanel()), std::vector<int>{MSG_N2P_REPORT_STATUS});
  // No action was pending, so the report itself brought about the connect to the stored SSID. The
  // tag "112.1" would pass the variant check, so the missing second request shows that the check
  // was left out.
  EXPECT_EQ(Ids(ToAgent()), std::vector<int>{MSG_N2WPA_CONNECT_AP});
}

TEST_F(WifiControlTest, ReportWhileWiredIsNeitherForwardedNorUsed) {
  // The link type was never set to Wi-Fi, so the report is logged and dropped before forwarding.
  Report(kWpaStateConnected, "Home");
  EXPECT_TRUE(Logged("link_type = 0. is not wifi"));
  EXPECT_TRUE(ToPanel().empty());
  EXPECT_TRUE(ToPeer().empty());
  EXPECT_EQ(wifi()->GetWifiLinkStatus(), kWifiLinkDown);
}

TEST_F(WifiControlTest, ShortAndRefusedReportsForwardNothing) {
  Set(CONFIG_KEY_LINK_TYPE, 1);
  std::string full = StatusRecord(kWpaStateConnected, "Home");
  // The doubled backslash sends \x00 as four plain characters. The record has its full 196 bytes
  // and is refused because decoding would put a zero byte inside the SSID.
  std::string zero = StatusRecord(kWpaStateConnected, "Ho\\x00me");
  const struct {
    const char *name;
    unsigned id;
    const char *data;
    int len;
    const char *logged;
  } cases[] = {
      {"status without data", MSG_WPA2N_REPORT_STATUS, nullptr, 0, "status report of 0 bytes, 196 needed"},
      {"status one byte short", MSG_WPA2N_REPORT_STATUS, full.data(), 195, "status report of 195 bytes"},
      {"status of four bytes", MSG_WPA2N_REPORT_STATUS, full.data(), 4, "status report of 4 bytes"},
      {"zero byte in the ssid", MSG_WPA2N_REPORT_STATUS, zero.data(), 196, "stands for a zero byte"},
      {"scan without data", MSG_WPA2N_REPORT_SCAN, nullptr, 0, "scan report without text"},
      {"scan of a NUL", MSG_WPA2N_REPORT_SCAN, "\0x", 2, "scan report without text"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that a logged reason belongs to this message.
    root_.Write("/var/log/messages", "");
    wifi()->OnMessage(c.id, 0, 0, c.data, c.len);
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_TRUE(ToPanel().empty());
    EXPECT_TRUE(ToPeer().empty());
  }
  // Checked after the whole loop: the refused reports said "connected", but the link stays down
  // and no command ran.
  EXPECT_EQ(wifi()->GetWifiLinkStatus(), kWifiLinkDown);
  EXPECT_TRUE(NewCommands().empty());
}

TEST_F(WifiControlTest, ScanReportIsForwardedUpToItsNulWithOneAdded) {
  const struct {
    std::string arrived;
    std::string forwarded;
  } cases[] = {{"bssid\tssid\nA\tHome", std::string("bssid\tssid\nA\tHome\0", 18)},
               {std::string("ab\0cd", 5), std::string("ab\0", 3)}};
  for (const auto &c : cases) {
    // The first text arrives as 17 bytes without a NUL and leaves as 18; the second is cut at its
    // NUL, so 5 bytes become 3. The link type is not set here: unlike status reports, scan reports
    // pass in wired mode too.
    wifi()->OnMessage(MSG_WPA2N_REPORT_SCAN, 3, 9, c.arrived.data(), static_cast<int>(c.arrived.size()));
    for (const std::vector<Frame> &frames : {ToPanel(), ToPeer()}) {
      ASSERT_EQ(frames.size(), 1u);
      EXPECT_EQ(frames[0].id, static_cast<int>(MSG_N2P_REPORT_SCAN));
      // Both parameters are handed on unchanged.
      EXPECT_EQ(frames[0].param1, 3);
      EXPECT_EQ(frames[0].param2, 9);
      EXPECT_EQ(frames[0].data, c.forwarded);
    }
  }
}

TEST_F(WifiControlTest, ScanRequestsGoToTheAgent) {
  wifi()->OnMessage(MSG_P2N_START_SCAN, 0, 0, nullptr, 0);
  wifi()->OnMessage(MSG_P2N_STOP_SCAN, 0, 0, nullptr, 0);
  std::vector<Frame> frames = ToAgent();
  EXPECT_EQ(Ids(frames), (std::vector<int>{MSG_N2WPA_START_SCAN, MSG_N2WPA_STOP_SCAN}));
  // The length is the header alone, so scan requests carry no body.
  for (const Frame &f : frames) EXPECT_EQ(f.len, IPC_HEADER_SIZE);
}

TEST_F(WifiControlTest, LanTypeChangeStartsDhcpOnlyWhenConnected) {
  Set(CONFIG_KEY_LINK_TYPE, 1);
  // The first call always asks, but nothing happens unless connected.
  wifi()->HandleNetworkSetting(0, 1);
  EXPECT_TRUE(NewCommands().empty());
  Connect("Home");
  // Static while connected: state 3, no address and no client.
  Set(CONFIG_KEY_LAN_TYPE, STATIC_IP);
  // The LAN type counts as changed, which is enough for a broadcast; a static address needs no
  // DHCP client.
  wifi()->HandleNetworkSetting(0, 1);
  EXPECT_EQ(States(ToPanel()), std::vector<int>{NETWORK_STATE_OBTAINING});
  EXPECT_TRUE(NewCommands().empty());
  // The class's own copy of the settings starts empty: the first call with
  // an unchanged LAN type still counts as a change, the next does not.
  wifi()->HandleNetworkSetting(0, 1);
  EXPECT_EQ(States(ToPanel()), std::vector<int>{NETWORK_STATE_OBTAINING});
  wifi()->HandleNetworkSetting(0, 1);
  EXPECT_TRUE(ToPanel().empty());
  // Back to DHCP: the client on wlan0.
  Set(CONFIG_KEY_LAN_TYPE, LAN_TYPE_DHCP);
  wifi()->HandleNetworkSetting(0, 1);
  std::vector<std::string> commands = NewCommands();
  // Exactly one command: a change of the LAN type starts the client but does not reset the PC
  // port, as a "connected" report does.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].rfind(kWifiClient, 0), 0u) << commands[0];
}

}  // namespace
