// Network-setting orchestration of CMessageHandle: turns a request to apply
// the network settings into calls on the components, on the queue thread.
#include "apipa_handle.h"
#include "cfg.h"
#include "config_keys.h"
#include "dhcp_handle.h"
#include "file_handle.h"
#include "message_handle.h"
#include "net_status_handle.h"
#include "static_handle.h"
#include "vzlog.h"
#include "wifi_control.h"

namespace {

constexpr int kWiredIpModeApipa = 0;
constexpr int kWiredIpModeStatic = 2;

int LinkType() { return cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 0); }
int WiredIpMode() { return cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIRED_IP_MODE, 0); }

}  // namespace

void CMessageHandle::HandleNetworkSetting() {
  vz_log_debug("HandleNetworkSetting...");
  CApipaHandle *apipa = CApipaHandle::Instance();
  apipa->UpdateApipaConfig();
  CWifiControl *wifi = CWifiControl::Instance();
  if (LinkType() == LINK_TYPE_WIFI) {
    wifi->StartWifi();
    wifi->HandleNetworkSetting(0, 1);
    if (WiredIpMode() == kWiredIpModeStatic) {
      HandleWiredNetworkSetting();
    } else {
      apipa->TriggerApipa();
    }
    return;
  }
  int wiredMode = WiredIpMode();
  if (wiredMode == kWiredIpModeStatic) {
    cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_TYPE, STATIC_IP);
    cfg_save(CONFIG_SECTION_NETWORK);
  } else if (wiredMode == kWiredIpModeApipa) {
    apipa->TriggerApipa();
  }
  wifi->StopWifi();
  SetNetwork();
}

void CMessageHandle::HandleWiredNetworkSetting() {
  if (LinkType() == LINK_TYPE_WIFI) {
    CStaticHandle::Instance()->SetSecondaryStaticIP();
    return;
  }
  CWifiControl::Instance()->StopWifi();
  SetNetwork();
}

void CMessageHandle::SetNetwork() {
  CFileHandle *file = CFileHandle::Instance();
  file->UpdateLanConfig(nullptr);
  // -1 (not polled yet) counts as on.
  if (LinkType() == 0 &&
      CNetStatusHandle::Instance()->IsNetworkOn() == CNetStatusHandle::kLinkDown) {
    vz_log_debug("SetNetwork, Current network is off, exit.");
    return;
  }
  file->SetInitLocalIp();
  file->UpdateLanType();
  int lanType = file->GetLanType();
  if (lanType == LAN_TYPE_DHCP) {
    vz_log_debug("Network type is dhcp.");
    CDhcpHandle *dhcp = CDhcpHandle::Instance();
    dhcp->StopDhcp();
    dhcp->InitDhcp();
    dhcp->StartDhcp();
    CApipaHandle::Instance()->TriggerApipa();
  } else if (lanType == STATIC_IP) {
    vz_log_debug("Network type is static ip.");
    CApipaHandle::Instance()->StopApipa();
    vz_log_err("%s %d", "SetNetwork", 496);
    CStaticHandle::Instance()->SetStaticIP();
  } else {
    vz_log_debug("Invalid network type <%d>.", lanType);
  }
}

void CMessageHandle::HandleProvagentSetting() {
  int code = CFileHandle::Instance()->GetDhcpCustomOption();
  vz_log_debug("HandleProvagentSetting, begin to get custom id: <%d>.", code);
  if (code >= 1 && code <= 254) {
    CDhcpHandle::Instance()->SetCustomOptionCode(static_cast<uint8_t>(code));
  }
}

void CMessageHandle::OnDhcpOptionRequest(int requestId, int optionCode) {
  CDhcpHandle *dhcp = CDhcpHandle::Instance();
  dhcp->SetPendingRequest(requestId);
  dhcp->RequestDhcpOption(optionCode & 0xFF);
  dhcp->SetPendingRequest(-1);
}
