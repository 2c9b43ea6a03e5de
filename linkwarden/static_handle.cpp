#include "static_handle.h"

#include <arpa/inet.h>

#include <cstring>

#include "arp_probe.h"
#include "cfg.h"
#include "config_keys.h"
#include "devctrl.h"
#include "dhcp_engine.h"
#include "dhcp_handle.h"
#include "file_handle.h"
#include "ipv4_check.h"
#include "net_status_handle.h"
#include "vzlib.h"
#include "vzlog.h"
#include "wifi_control.h"

namespace {

const char kBridge[] = "br0";
constexpr int kWifiConnected = 1;

struct Setting {
  int key;
  const char *name;
  char *value;  // the 16 bytes of LanInfo
};

// A value longer than LanInfo holds would arrive cut to another address:
// the whole stored text must equal what was read. An empty one is left to
// the later steps (no gateway fails the segment test, no DNS is none).
bool SettingValid(const Setting &s, const char *func) {
  char whole[128] = {0};
  cfg_get_string(CONFIG_SECTION_NETWORK, s.key, whole, sizeof whole, "");
  bool ok = strcmp(whole, s.value) == 0 && (!whole[0] || IsDottedIpv4(whole));
  if (!ok) vz_log_err("%s, invalid %s <%s>, refused.", func, s.name, whole);
  return ok;
}

// The static settings 5/1 to 5/5 into info, each empty or a whole dotted
// address; false, with an error line, for an empty address or a bad value.
bool ReadStaticSettings(LanInfo *info, const char *func) {
  memset(info, 0, sizeof *info);
  CFileHandle::Instance()->GetLanInfo(info);
  if (!info->szIp[0]) {
    vz_log_err("SetStaticIP <%s> failed!", info->szIp);
    return false;
  }
  const Setting settings[] = {{CONFIG_KEY_LAN_IP, "ip", info->szIp},
                              {CONFIG_KEY_LAN_MASK, "netmask", info->szNetmask},
                              {CONFIG_KEY_LAN_GATEWAY, "gateway", info->szGateway},
                              {CONFIG_KEY_LAN_DNS1, "dns1", info->szDns1},
                              {CONFIG_KEY_LAN_DNS2, "dns2", info->szDns2}};
  bool ok = true;
  for (const Setting &s : settings) ok = SettingValid(s, func) && ok;
  return ok;
}

}  // namespace

CStaticHandle *CStaticHandle::s_pInstance = nullptr;

CStaticHandle *CStaticHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CStaticHandle();
  return s_pInstance;
}

void CStaticHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CStaticHandle::CStaticHandle() {}

CStaticHandle::~CStaticHandle() {}

int CStaticHandle::SetStaticIP() {
  vz_log_debug("SetStaticIP...");
  CFileHandle *file = CFileHandle::Instance();
  LanInfo info;
  if (!ReadStaticSettings(&info, "SetStaticIP")) return 0;
  if (IsIpFree(info.szIp, nullptr) == 0) {
    vz_log_err("SetStaticIP failed, the ip <%s> is in use!", info.szIp);
    file->SetStatus(NETWORK_STATE_IP_CONFLICT);
    file->ClearNetStatus();
    return 0;
  }
  if (vz_is_ip_in_same_network_segment(info.szNetmask, info.szIp, info.szGateway) == 0) {
    vz_log_err("[%s:%d] IP and gateway belong to different network segments!", "SetStaticIP", 97);
    file->SetStatus(NETWORK_STATE_GATEWAY_ERROR);
    file->ClearNetStatus();
    return 0;
  }
  vz_log_debug("StopDhcp begin.");
  CDhcpHandle::Instance()->StopDhcp();
  vz_log_debug("SetStaticIP begin.");
  char ifname[16] = {0};
  file->GetIfName(ifname, sizeof ifname);
  int r = static_ip_start(ifname, 16, inet_addr(info.szIp), inet_addr(info.szNetmask),
                          inet_addr(info.szGateway), inet_addr(info.szDns1),
                          inet_addr(info.szDns2), 0);
  vz_log_debug("SetStaticIP end.");
  if (r != 1) {
    vz_log_debug("SetStaticIP failed.");
    return 0;
  }
  vz_log_debug("SetStaticIP success.");
  if (CNetStatusHandle::Instance()->IsNetworkOn() == CNetStatusHandle::kLinkDown) {
    vz_log_debug("SetStaticIP, Current network is off, exit.");
    return 0;
  }
  file->SetLocalIp(info.szIp);
  file->SetStatus(r);
  return 0;
}

int CStaticHandle::SetSecondaryStaticIP() {
  vz_log_debug("SetSecondaryStaticIP...");
  CFileHandle *file = CFileHandle::Instance();
  if (file->GetWiredLinkStatus() == 0) {
    file->SetSecondaryNicStatus(0);
    vz_log_err("[%s] Wired network card not available!", "SetSecondaryStaticIP");
    return 0;
  }
  LanInfo info;
  if (!ReadStaticSettings(&info, "SetSecondaryStaticIP")) return 0;
  // Probed where it will be set, not on the Wi-Fi interface.
  if (IsIpFree(info.szIp, kBridge) == 0) {
    vz_log_err("[%s] failed, the ip <%s> is in use!", "SetSecondaryStaticIP", info.szIp);
    file->SetSecondaryNicStatus(NETWORK_STATE_IP_CONFLICT);
    return 0;
  }
  if (vz_is_ip_in_same_network_segment(info.szNetmask, info.szIp, info.szGateway) == 0) {
    vz_log_err("[%s:%d] IP and gateway belong to different network segments!",
               "SetSecondaryStaticIP", 220);
    file->SetSecondaryNicStatus(NETWORK_STATE_GATEWAY_ERROR);
    return 0;
  }
  // A client left from the wired DHCP mode still serves br0 and its failure
  // would clear it; Wi-Fi's own client runs only once Wi-Fi is connected.
  if (CWifiControl::Instance()->GetWifiLinkStatus() != kWifiConnected) {
    vz_log_debug("StopDhcp begin.");
    CDhcpHandle::Instance()->StopDhcp();
  }
  file->SetInterfaceLinkQuick(kBridge, 1);
  char current[48] = {0};
  devctrl_local_ipaddr_get(current, kBridge, 16);
  char mask[48] = {0};
  devctrl_subnetmask_get(mask, kBridge, 16);
  bool sameIp = strcmp(current, info.szIp) == 0;
  if (sameIp && strcmp(mask, info.szNetmask) == 0) return 0;
  // "ifconfig IF ADDR" also resets the netmask, so the mask follows it.
  if (!sameIp) file->SetInterfaceAddress(kBridge, info.szIp, "SetSecondaryStaticIP");
  file->SetInterfaceNetmask(kBridge, info.szNetmask, "SetSecondaryStaticIP");
  return 0;
}
