// CWifiControl: life cycle, mode changes, the pending Wi-Fi action, DHCP on
// wlan0, the status reset and the watchdog.
#include "wifi_control.h"

#include <cstdio>
#include <cstring>

#include "cfg.h"
#include "config_keys.h"
#include "devctrl.h"
#include "dhcp_handle.h"
#include "ipc.h"
#include "linkwarden_msg.h"
#include "vzlog.h"

namespace {

constexpr const char *kWifiIf = "wlan0";
constexpr int kWatchdogSeconds = 15;

// 5/14.
constexpr int kActionNone = -1;
constexpr int kActionConnect = 0;
constexpr int kActionDisconnect = 1;
constexpr int kActionCancelSave = 2;

int LinkType() { return cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 0); }

// The variant tag whose connect request is followed by MSG_N2WPA_CONNECT_EXT.
bool HasExtVariantTag() {
  // The dot belongs to the prefix: "112.5" matches, "1120.5" does not, and neither does a missing
  // tag.
  char tag[64] = {0};
  cfg_get_string(CONFIG_SECTION_STATUS, STATUS_KEY_VARIANT_TAG, tag, sizeof tag, "");
  return strncmp(tag, "112.", 4) == 0;
}

// Missing texts come out empty and missing numbers as -1, in a record zeroed beforehand, so no
// stray bytes are sent to the agent.
WpaConnectInfo ReadConnectInfo() {
  WpaConnectInfo info;
  memset(&info, 0, sizeof info);
  cfg_get_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_SSID, info.szSsid, sizeof info.szSsid, "");
  cfg_get_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_KEY, info.szKey, sizeof info.szKey, "");
  info.nNetworkId = cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_NETWORK_ID, -1);
  info.nEncMode = cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_ENC_MODE, -1);
  return info;
}

}  // namespace

CWifiControl *CWifiControl::s_pInstance = nullptr;

CWifiControl *CWifiControl::Instance() {
  if (!s_pInstance) s_pInstance = new CWifiControl();
  return s_pInstance;
}

void CWifiControl::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

// -1 equals no link type, so the first StartWifi() in Wi-Fi mode counts as a change. Likewise the
// first HandleNetworkSetting() goes straight to StartWifiDhcp() without comparing the LAN
// settings.
CWifiControl::CWifiControl()
    : m_iLastLinkType(-1), m_iLastLanType(-1), m_tvWatchdogStart{0, 0}, m_iWatchdogOn(0) {
  memset(&m_wpaStatus, 0, sizeof m_wpaStatus);
  m_wpaStatus.nStatus = kWpaStateDisconnected;
  memset(&m_lanConfig, 0, sizeof m_lanConfig);
}

CWifiControl::~CWifiControl() {}

// Pairs with the atomic load in GetWifiLinkStatus(): a reader gets a whole value, but relaxed
// order promises nothing about the reason and SSID texts beside it.
void CWifiControl::HoldStatus(int32_t status) {
  __atomic_store_n(&m_wpaStatus.nStatus, status, __ATOMIC_RELAXED);
}

// With the held SSID empty, the next request for a named network counts as a new one in
// HandleNetworkSetting().
void CWifiControl::ForgetWpaStatus() {
  memset(m_wpaStatus.szReason, 0, sizeof m_wpaStatus.szReason);
  memset(m_wpaStatus.szSsid, 0, sizeof m_wpaStatus.szSsid);
  HoldStatus(kWpaStateDisconnected);
}

int CWifiControl::GetWifiLinkStatus() {
  int32_t status = __atomic_load_n(&m_wpaStatus.nStatus, __ATOMIC_RELAXED);
  if (status == kWpaStateConnected) return kWifiLinkUp;
  if (status == kWpaStateDisconnected) return kWifiLinkDown;
  return kWifiLinkOther;
}

// Acts only on the change into Wi-Fi mode; repeated calls in the same mode just record it.
// StopWifi() shares m_iLastLinkType and stores it too, so calling that first on a switch to Wi-Fi
// would hide the change from this method.
int CWifiControl::StartWifi() {
  int linkType = LinkType();
  vz_log_debug("%s:cur link_type=%d, last link_type=%d", "StartWifi", linkType, m_iLastLinkType);
  if (linkType == LINK_TYPE_WIFI && linkType != m_iLastLinkType) {
    // Entering Wi-Fi mode replaces a stored static LAN type with DHCP and saves that, before the
    // agent is restarted.
    cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_TYPE, LAN_TYPE_DHCP);
    cfg_save(CONFIG_SECTION_NETWORK);
    ResetWifiNetStatus();
    RestartWpa();
    StartDhcpServer();
  }
  m_iLastLinkType = linkType;
  return 1;
}

void CWifiControl::StopWifi() {
  int linkType = LinkType();
  vz_log_debug("%s:cur link_type=%d, last link_type=%d", "StopWifi", linkType, m_iLastLinkType);
  // m_iLastLinkType starts at -1: the first call in wired mode runs this once.
  if (linkType != m_iLastLinkType && linkType != LINK_TYPE_WIFI) {
    StopWpa();
    ForgetWpaStatus();
    StopDhcpServer();
    // The link type setting is already wired at this point, so the reset takes the branch that
    // clears the network status.
    ResetWifiNetStatus();
    CFileHandle *file = CFileHandle::Instance();
    file->SetInterfaceUp(kWifiIf, 0);
    char ifname[16] = {0};
    file->GetIfName(ifname, sizeof ifname);
    file->SetInterfaceUp(ifname, 1);
  }
  m_iLastLinkType = linkType;
}

void CWifiControl::SendAction(const WpaConnectInfo &info, int action) {
  const bool disconnect = action == kActionDisconnect;
  vz_log_debug(disconnect ? "ipc send to wpa disconnect" : "ipc send to wpa cancel save");
  SendConnectInfo(disconnect ? MSG_N2WPA_DISCONNECT : MSG_N2WPA_CANCEL_SAVE, info);
  // Cancelling or disconnecting a network other than the one last reported leaves the current
  // connection's status alone.
  if (strcmp(info.szSsid, m_wpaStatus.szSsid) == 0) ResetWifiNetStatus();
  cfg_set_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_SSID, "");
}

// Carries out the pending action and then looks at the LAN settings. A non-zero force means
// connect, whatever action is stored, even a disconnect.
int CWifiControl::HandleNetworkSetting(int force, int prefixCheck) {
  vz_log_debug("CWifiControl::HandleNetworkSetting()");
  WpaConnectInfo info = ReadConnectInfo();
  vz_log_debug("------------------ssid=%s, netid=%d\n", info.szSsid, info.nNetworkId);
  int action = cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_ACTION, kActionNone);
  if (force != 0 || action == kActionConnect) {
    // A different SSID makes the held state stale. For the same SSID it is kept, so a connected
    // link can still have its DHCP restarted further down.
    if (strcmp(info.szSsid, m_wpaStatus.szSsid) != 0) {
      ForgetWpaStatus();
      ResetWifiNetStatus();
    }
    if (info.szSsid[0] != '\0') {
      // The connect request goes out with -1 in place of the stored network id; the SSID, key and
      // mode identify the network.
      info.nNetworkId = -1;
      vz_log_debug("ipc send to wpa connect ap, ssid=%s, encymode=%d, networkid=%d\n", info.szSsid,
                   info.nEncMode, -1);
      SendConnectInfo(MSG_N2WPA_CONNECT_AP, info);
      if (prefixCheck != 0 && HasExtVariantTag()) {
        ipc_send(IPC_ID_WPA, MSG_N2WPA_CONNECT_EXT, 0, 0, nullptr, 0);
      }
    }
  } else if (action == kActionDisconnect || action == kActionCancelSave) {
    SendAction(info, action);
  }
  // Clearing the action makes it run once: a later change elsewhere in the section does not repeat
  // the connect or disconnect.
  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_ACTION, kActionNone);

  int lanType = cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_TYPE, 0);
  vz_log_debug("[%s:%d] last wifi type=%d, cur lan type=%d", "HandleNetworkSetting", 434,
               m_iLastLanType, lanType);
  // With an unchanged LAN type, DHCP is restarted only if UpdateLanConfig() returns non-zero. A
  // changed type goes there directly and is remembered, even if StartWifiDhcp() returns at once
  // because Wi-Fi is not connected.
  if (lanType == m_iLastLanType) {
    if (CFileHandle::Instance()->UpdateLanConfig(&m_lanConfig) != 0) StartWifiDhcp();
  } else {
    StartWifiDhcp();
    m_iLastLanType = lanType;
  }
  cfg_save(CONFIG_SECTION_NETWORK);
  return 0;
}

// Does nothing until the agent has reported "connected". The LAN settings are read anew before the
// type is tested, and a running DHCP client is stopped before it is set up and started again.
void CWifiControl::StartWifiDhcp() {
  if (m_wpaStatus.nStatus != kWpaStateConnected) return;
  CFileHandle *file = CFileHandle::Instance();
  file->UpdateLanConfig(nullptr);
  file->SetInitLocalIp();
  file->UpdateLanType();
  int lanType = file->GetLanType();
  if (lanType == LAN_TYPE_DHCP) {
    vz_log_debug("Wifi Network type is dhcp.");
    CDhcpHandle *dhcp = CDhcpHandle::Instance();
    dhcp->StopDhcp();
    dhcp->InitDhcp();
    dhcp->StartDhcp();
    vz_log_debug("wifi dhcp end\n");
  } else if (lanType != STATIC_IP) {
    vz_log_debug("Wifi Invalid network type <%d>.", lanType);
  }
}

void CWifiControl::ResetWifiNetStatus() {
  CFileHandle *file = CFileHandle::Instance();
  // The setting is read at the time of the call, so the same method serves both entering and
  // leaving Wi-Fi mode.
  if (LinkType() == LINK_TYPE_WIFI) {
    file->SetRouterNetStatus();
  } else {
    file->ClearNetStatus();
  }
  file->ClearInterfaceIp(kWifiIf);
  file->SetStatus(NETWORK_STATE_DOWN);
  devctrl_ethernet_pc_port_reset();
}

void CWifiControl::WifiWatchdogTick() {
  if (m_iWatchdogOn == 0) return;
  tv now{0, 0};
  vz_gettimeofday(&now);
  int elapsed = vz_get_subtimeint(&m_tvWatchdogStart, &now);
  printf("wifi handle timer. monitor=%d, time_use=%d\n", m_iWatchdogOn, elapsed);
  fflush(stdout);
  // An elapsed time of 0 to 14 waits on and exactly 15 goes on to the check. Anything else, such
  // as -2 or 40 after a clock change, starts a new period without touching the agent.
  if (elapsed >= 0 && elapsed < kWatchdogSeconds) return;
  if (elapsed != kWatchdogSeconds) {
    m_tvWatchdogStart = now;
    return;
  }
  int state = cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, NETWORK_STATE_OBTAINING);
  vz_log_debug("wifi timeout 15s, netstate=%d\n", state);
  // Still not up after the period: the agent is restarted and a new period begins. If the network
  // is up or Wi-Fi is no longer the link, the watchdog switches itself off. A missing state counts
  // as "obtaining", so as not up.
  if (LinkType() == LINK_TYPE_WIFI && state != NETWORK_STATE_UP) {
    RestartWpa();
    m_tvWatchdogStart = now;
  } else {
    m_iWatchdogOn = 0;
  }
}
