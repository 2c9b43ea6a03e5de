// CFileHandle: reading the settings, the interface name, the zone offset
// and the change-detection caches.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cfg.h"
#include "file_handle.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

const char kBridge[] = "br0";

// 1 when the text is a VLAN id the kernel accepts: decimal 1 to 4094,
// digits only, so it can stand in a command line.
bool IsVlanId(const char *text) {
  size_t n = strlen(text);
  if (n == 0 || n > 4) return false;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  int id = vz_atoi(text);
  return id >= 1 && id <= 4094;
}

int ReadInt(int section, int key) { return cfg_get_int(section, key, 0); }

void ReadText(int section, int key, char *buf, int size) {
  cfg_get_string(section, key, buf, size, "");
}

int SaturateToInt(int64_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void ReadLanConfig(LanConfig *c) {
  const int net = CONFIG_SECTION_NETWORK;
  c->nLanType = ReadInt(net, CONFIG_KEY_LAN_TYPE);
  ReadText(net, CONFIG_KEY_LAN_IP, c->szIp, sizeof c->szIp);
  ReadText(net, CONFIG_KEY_LAN_MASK, c->szNetmask, sizeof c->szNetmask);
  ReadText(net, CONFIG_KEY_LAN_GATEWAY, c->szGateway, sizeof c->szGateway);
  ReadText(net, CONFIG_KEY_LAN_DNS1, c->szDns1, sizeof c->szDns1);
  ReadText(net, CONFIG_KEY_LAN_DNS2, c->szDns2, sizeof c->szDns2);
  c->nPcPortType = ReadInt(net, CONFIG_KEY_PC_PORT_TYPE);
  c->nNet22 = ReadInt(net, CONFIG_KEY_NET_22);
  ReadText(net, CONFIG_KEY_NET_20, c->szNet20, sizeof c->szNet20);
  ReadText(net, CONFIG_KEY_NET_21, c->szNet21, sizeof c->szNet21);
  ReadText(net, CONFIG_KEY_NET_23, c->szNet23, sizeof c->szNet23);
  ReadText(net, CONFIG_KEY_NET_24, c->szNet24, sizeof c->szNet24);
  ReadText(net, CONFIG_KEY_WIFI_SSID, c->szSsid, sizeof c->szSsid);
  c->nEncMode = ReadInt(net, CONFIG_KEY_WIFI_ENC_MODE);
  c->nNetworkId = ReadInt(net, CONFIG_KEY_WIFI_NETWORK_ID);
  ReadText(net, CONFIG_KEY_WIFI_KEY, c->szWifiKey, sizeof c->szWifiKey);
  c->nLinkType = ReadInt(net, CONFIG_KEY_LINK_TYPE);
}

bool SameLanConfig(const LanConfig &a, const LanConfig &b) {
  return a.nLanType == b.nLanType && strcmp(a.szIp, b.szIp) == 0 &&
         strcmp(a.szNetmask, b.szNetmask) == 0 && strcmp(a.szGateway, b.szGateway) == 0 &&
         strcmp(a.szDns1, b.szDns1) == 0 && strcmp(a.szDns2, b.szDns2) == 0 &&
         a.nPcPortType == b.nPcPortType && a.nNet22 == b.nNet22 &&
         strcmp(a.szNet20, b.szNet20) == 0 && strcmp(a.szNet21, b.szNet21) == 0 &&
         strcmp(a.szNet23, b.szNet23) == 0 && strcmp(a.szNet24, b.szNet24) == 0 &&
         strcmp(a.szSsid, b.szSsid) == 0 && a.nEncMode == b.nEncMode &&
         a.nNetworkId == b.nNetworkId && strcmp(a.szWifiKey, b.szWifiKey) == 0 &&
         a.nLinkType == b.nLinkType;
}

void ReadTimeConfig(TimeConfig *t) {
  const int sys = CONFIG_SECTION_SYSTEM;
  t->nDstType = ReadInt(sys, CONFIG_KEY_DST_TYPE);
  t->nDstOffset = ReadInt(sys, CONFIG_KEY_DST_OFFSET);
  t->nNtpInterval = ReadInt(sys, CONFIG_KEY_NTP_INTERVAL);
  t->nAutoTime = ReadInt(sys, CONFIG_KEY_AUTO_TIME);
  ReadText(sys, CONFIG_KEY_TIMEZONE, t->szTimeZone, sizeof t->szTimeZone);
  ReadText(sys, CONFIG_KEY_TIMEZONE_NAME, t->szTimeZoneName, sizeof t->szTimeZoneName);
  ReadText(sys, CONFIG_KEY_NTP_SERVER1, t->szNtpServer1, sizeof t->szNtpServer1);
  ReadText(sys, CONFIG_KEY_NTP_SERVER2, t->szNtpServer2, sizeof t->szNtpServer2);
  ReadText(sys, CONFIG_KEY_DST_MODE, t->szDstMode, sizeof t->szDstMode);
  ReadText(sys, CONFIG_KEY_DST_START, t->szDstStart, sizeof t->szDstStart);
  ReadText(sys, CONFIG_KEY_DST_END, t->szDstEnd, sizeof t->szDstEnd);
}

bool SameTimeConfig(const TimeConfig &a, const TimeConfig &b) {
  return a.nDstType == b.nDstType && a.nDstOffset == b.nDstOffset &&
         a.nNtpInterval == b.nNtpInterval && a.nAutoTime == b.nAutoTime &&
         strcmp(a.szTimeZone, b.szTimeZone) == 0 &&
         strcmp(a.szTimeZoneName, b.szTimeZoneName) == 0 &&
         strcmp(a.szNtpServer1, b.szNtpServer1) == 0 &&
         strcmp(a.szNtpServer2, b.szNtpServer2) == 0 && strcmp(a.szDstMode, b.szDstMode) == 0 &&
         strcmp(a.szDstStart, b.szDstStart) == 0 && strcmp(a.szDstEnd, b.szDstEnd) == 0;
}

}  // namespace

int CFileHandle::GetIfName(char *buf, int size) {
  if (!buf || size <= 0) return -1;
  if (cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 0) == 1) {
    vz_strcpy_s(buf, size, "wlan0");
    return 0;
  }
  if (cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_VLAN_ENABLE, 0) != 1) {
    vz_strcpy_s(buf, size, kBridge);
    return 0;
  }
  char id[64] = {0};
  cfg_get_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_VLAN_ID, id, sizeof id, "0");
  if (!IsVlanId(id)) {
    // The name goes into shell command lines: never let the setting through.
    vz_log_err("%s, invalid VLAN id <%s>, use %s.", "GetIfName", id, kBridge);
    vz_strcpy_s(buf, size, kBridge);
    return 0;
  }
  snprintf(buf, static_cast<size_t>(size), "%s.%s", kBridge, id);
  return 0;
}

int CFileHandle::GetLanInfo(LanInfo *info) {
  if (!info) {
    vz_log_debug("GetLanInfo failed, input is NULL!");
    return -1;
  }
  const int net = CONFIG_SECTION_NETWORK;
  ReadText(net, CONFIG_KEY_LAN_IP, info->szIp, sizeof info->szIp);
  ReadText(net, CONFIG_KEY_LAN_MASK, info->szNetmask, sizeof info->szNetmask);
  ReadText(net, CONFIG_KEY_LAN_GATEWAY, info->szGateway, sizeof info->szGateway);
  ReadText(net, CONFIG_KEY_LAN_DNS1, info->szDns1, sizeof info->szDns1);
  ReadText(net, CONFIG_KEY_LAN_DNS2, info->szDns2, sizeof info->szDns2);
  return 0;
}

int CFileHandle::GetNTPInfo(NtpInfo *info) {
  if (!info) {
    vz_log_debug("GetNTPInfo failed, input is NULL!");
    return -1;
  }
  const int sys = CONFIG_SECTION_SYSTEM;
  ReadText(sys, CONFIG_KEY_TIMEZONE, info->szTimeZone, sizeof info->szTimeZone);
  ReadText(sys, CONFIG_KEY_NTP_SERVER1, info->szServer1, sizeof info->szServer1);
  ReadText(sys, CONFIG_KEY_NTP_SERVER2, info->szServer2, sizeof info->szServer2);
  ReadText(sys, CONFIG_KEY_NTP_INTERVAL, info->szInterval, sizeof info->szInterval);
  info->nTimeZoneOffset = GetOffsetTime(info->szTimeZone);
  info->nEnable = ReadInt(sys, CONFIG_KEY_AUTO_TIME);
  return 0;
}

int CFileHandle::GetTimeZone(char *buf, int size) {
  if (!buf) {
    vz_log_debug("GetTimeZone failed, input pTimezone is NULL!");
    return -1;
  }
  cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, buf, size, "");
  return 0;
}

int CFileHandle::GetOffsetTime(const char *zone) {
  if (!zone) {
    vz_log_debug("GetOffsetTime failed, input pTimeZone is NULL!");
    return 0;
  }
  // The first three characters are skipped wherever "GMT" stands.
  const char *p = strstr(zone, "GMT") ? zone + 3 : zone;
  if (strlen(p) <= 1) return 0;

  char b[15] = {0};
  strncpy(b, p + 1, sizeof b - 1);
  const char *last_colon = strrchr(b, ':');
  int64_t seconds;
  if (!last_colon || last_colon == b) {
    seconds = static_cast<int64_t>(vz_atoi(b)) * 3600;
  } else {
    char hours[15] = {0};
    memcpy(hours, b, static_cast<size_t>(last_colon - b));
    const char *minutes = strchr(b, ':') + 1;
    seconds = static_cast<int64_t>(vz_atoi(hours)) * 3600 +
              static_cast<int64_t>(vz_atoi(minutes)) * 60;
  }
  if (p[0] == '-') seconds = -seconds;
  return SaturateToInt(seconds);
}

int CFileHandle::UpdateLanConfig(LanConfig *cache) {
  LanConfig now;
  memset(&now, 0, sizeof now);
  ReadLanConfig(&now);
  // The IPC reader and the queue thread both update m_lanConfig.
  vz_mutex_lock(m_pMutex);
  LanConfig *target = cache ? cache : &m_lanConfig;
  int changed = SameLanConfig(now, *target) ? 0 : 1;
  if (changed) *target = now;
  vz_mutex_unlock(m_pMutex);
  return changed;
}

int CFileHandle::UpdateLanType() {
  m_iLastLanType = m_iLanType;
  m_iLanType = ReadInt(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_TYPE);
  return m_iLanType;
}

int CFileHandle::GetLanType() { return m_iLanType; }

int CFileHandle::UpdateTimeZone() {
  char zone[64] = {0};
  ReadText(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, zone, sizeof zone);
  if (strcmp(zone, m_szTimeZone) == 0) return 0;
  vz_strcpy_s(m_szTimeZone, sizeof m_szTimeZone, zone);
  m_iTimeZoneOffset = GetOffsetTime(m_szTimeZone);
  return 1;
}

int CFileHandle::GetAutoTime() { return ReadInt(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME); }

int CFileHandle::EnableAutoTime() {
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 1);
  cfg_save(CONFIG_SECTION_SYSTEM);
  return 0;
}

int CFileHandle::GetBusyStatus() {
  return ReadInt(CONFIG_SECTION_STATUS, STATUS_KEY_BUSY_STATUS);
}

int CFileHandle::GetDhcpCustomOption() {
  return ReadInt(CONFIG_SECTION_PROVISIONING, CONFIG_KEY_DHCP_CUSTOM_OPTION);
}

int CFileHandle::GetDhcpOptionInfo(DhcpOptionInfo *info) {
  if (!info) {
    vz_log_debug("GetDhcpOptionInfo failed, input is NULL!");
    return -1;
  }
  ReadText(CONFIG_SECTION_PROVISIONING, CONFIG_KEY_DHCP_CUSTOM_OPTION, info->szCode,
           sizeof info->szCode);
  ReadText(CONFIG_SECTION_PROVISIONING, CONFIG_KEY_DHCP_CUSTOM_OPTION_VALUE, info->szValue,
           sizeof info->szValue);
  return 0;
}

int CFileHandle::IsAutoTimeChanged() {
  int now = ReadInt(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME);
  if (now == m_iAutoTime) return 0;
  m_iAutoTime = now;
  return 1;
}

int CFileHandle::GetCachedAutoTime() { return m_iAutoTime; }

int CFileHandle::IsLanTypeChanged() { return m_iLanType != m_iLastLanType ? 1 : 0; }

int CFileHandle::GetLocalIp(char *buf) {
  if (!buf) return -1;
  vz_strcpy_s(buf, sizeof m_szLocalIp, m_szLocalIp);
  return 0;
}

int CFileHandle::GetTimeZoneOffset() { return m_iTimeZoneOffset; }

int CFileHandle::UpdateNtpInfo() {
  NtpInfo now;
  memset(&now, 0, sizeof now);
  const int sys = CONFIG_SECTION_SYSTEM;
  now.nEnable = ReadInt(sys, CONFIG_KEY_AUTO_TIME);
  ReadText(sys, CONFIG_KEY_TIMEZONE, now.szTimeZone, sizeof now.szTimeZone);
  ReadText(sys, CONFIG_KEY_NTP_SERVER1, now.szServer1, sizeof now.szServer1);
  ReadText(sys, CONFIG_KEY_NTP_SERVER2, now.szServer2, sizeof now.szServer2);
  ReadText(sys, CONFIG_KEY_NTP_INTERVAL, now.szInterval, sizeof now.szInterval);

  m_iNtpEnableChanged = now.nEnable != m_ntpInfo.nEnable ? 1 : 0;
  if (!m_iNtpEnableChanged && strcmp(now.szTimeZone, m_ntpInfo.szTimeZone) == 0 &&
      strcmp(now.szServer1, m_ntpInfo.szServer1) == 0 &&
      strcmp(now.szServer2, m_ntpInfo.szServer2) == 0 &&
      strcmp(now.szInterval, m_ntpInfo.szInterval) == 0) {
    return 0;
  }
  now.nTimeZoneOffset = m_ntpInfo.nTimeZoneOffset;
  m_ntpInfo = now;
  return 1;
}

int CFileHandle::SetCachedNtpEnable(int value) {
  m_ntpInfo.nEnable = value;
  return 0;
}

int CFileHandle::IsNtpEnableChanged() { return m_iNtpEnableChanged; }

int CFileHandle::UpdateTimeConfig() {
  TimeConfig now;
  memset(&now, 0, sizeof now);
  ReadTimeConfig(&now);
  if (SameTimeConfig(now, m_timeConfig)) return 0;
  m_timeConfig = now;
  return 1;
}
