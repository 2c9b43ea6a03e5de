// CFileHandle: life cycle, status publication and the interface commands.
#include "file_handle.h"

#include <cstdio>
#include <cstring>

#include "cfg.h"
#include "devctrl.h"
#include "linkwarden_msg.h"
#include "message_handle.h"
#include "vzlib.h"
#include "vzlog.h"

CFileHandle *CFileHandle::s_pInstance = nullptr;

namespace {

// 29/21 to 29/25 at once; both DNS keys are emptied.
void WriteAddressStatus(const char *ip, const char *mask, const char *gateway) {
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, ip);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_NETMASK, mask);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_GATEWAY, gateway);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_DNS1, "");
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_DNS2, "");
}

}  // namespace

CFileHandle *CFileHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CFileHandle();
  return s_pInstance;
}

void CFileHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CFileHandle::CFileHandle() {
  m_iAutoTime = cfg_get_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 0);
  m_iLanType = cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_TYPE, 0);
  m_iLastLanType = -1;
  memset(m_szLocalIp, 0, sizeof m_szLocalIp);
  memset(m_szTimeZone, 0, sizeof m_szTimeZone);
  memset(&m_ntpInfo, 0, sizeof m_ntpInfo);
  GetTimeZone(m_szTimeZone, sizeof m_szTimeZone);
  m_iTimeZoneOffset = GetOffsetTime(m_szTimeZone);
  m_iNtpEnableChanged = 0;
  memset(&m_lanConfig, 0, sizeof m_lanConfig);
  memset(&m_timeConfig, 0, sizeof m_timeConfig);
  m_pMutex = vz_mutex_create();
}

CFileHandle::~CFileHandle() {
  if (m_pMutex) vz_mutex_destory(m_pMutex);
}

int CFileHandle::SetStatus(int state) {
  vz_log_debug("%s, set network state <%d> to memory.", "SetStatus", state);
  cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, state);
  CMessageHandle::Instance()->SendStatusChangeMsg(state);
  return 0;
}

int CFileHandle::SetSecondaryNicStatus(int state) {
  vz_log_debug("%s, set network state <%d> to memory.", "SetSecondaryNicStatus", state);
  CMessageHandle::Instance()->SendSecondaryNicStatusChangeMsg(state);
  return 0;
}

int CFileHandle::SetInitLocalIp() {
  if (cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 0) != 1) {
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, OBTAINING_IP_TEXT);
  }
  SetStatus(NETWORK_STATE_OBTAINING);
  vz_log_debug("SetInitLocalIp Obtaining IP address...");
  return 0;
}

int CFileHandle::SetLocalIp(const char *ip) {
  if (!ip) {
    vz_log_debug("SetLocalIp failed, input pLocalIp is NULL!");
    return -1;
  }
  vz_log_debug("SetLocalIp, pLocalIp is <%s>!", ip);
  char ifname[16] = {0};
  GetIfName(ifname, sizeof ifname);

  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, ip);
  vz_log_debug("set status ip %s\n", ip);

  char mask[48] = {0};
  devctrl_subnetmask_get(mask, ifname, 16);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_NETMASK, mask);
  vz_log_debug("set status subnetmask %s\n", mask);

  char gateway[48] = {0};
  devctrl_gateway_get(gateway, sizeof gateway, ifname);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_GATEWAY, gateway);
  vz_log_debug("set status gateway %s\n", gateway);

  char dns1[48] = {0};
  devctrl_dns1_get(dns1, ifname);
  StrTrimCRLF(dns1);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_DNS1, dns1);
  vz_log_debug("set status dns1 %s\n", dns1);

  char dns2[48] = {0};
  devctrl_dns2_get(dns2, ifname);
  StrTrimCRLF(dns2);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_DNS2, dns2);
  vz_log_debug("set status dns2 %s\n", dns2);

  vz_strcpy_s(m_szLocalIp, sizeof m_szLocalIp, ip);
  CMessageHandle::Instance()->PostMsg(LINKWARDEN_MSG_ADDRESS_CHANGED, 0, 0, nullptr, 0);
  return 0;
}

int CFileHandle::ClearNetStatus() {
  WriteAddressStatus("", "", "");
  return 0;
}

int CFileHandle::SetRouterNetStatus() {
  WriteAddressStatus("10.0.0.1", "255.255.255.0", "10.0.0.1");
  return 0;
}

int CFileHandle::SetNTPStatus(int value) {
  vz_log_debug("SetNTPStatus <%d>.", value);
  cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_NTP_STATUS, value);
  return 0;
}

int CFileHandle::GetWiredLinkStatus() {
  int lan = 0;
  int pc = 0;
  devctrl_ethernet_lan_link_get(&lan);
  devctrl_ethernet_pc_link_get(&pc);
  return (lan != 0 || pc != 0) ? 1 : 0;
}

int CFileHandle::WriteDhcpOptionIni(const char *section, const char *key, const char *value) {
  return cfg_write_ini_file(section, key, value, "/tmp/provagent_url");
}

char *CFileHandle::StrTrimCRLF(char *text) {
  if (!text) {
    vz_log_err("%s failed, input pSrcStr is NULL.", "StrTrimCRLF");
    return nullptr;
  }
  text[strcspn(text, "\r\n")] = '\0';
  return text;
}
