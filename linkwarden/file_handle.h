// CFileHandle: the daemon's one door to the network and time settings of the
// configuration store, and the publisher of the run-time network status
// (29/19, 29/21 to 29/25, 29/64) that the device's other programs read.
#ifndef LINKWARDEN_FILE_HANDLE_H
#define LINKWARDEN_FILE_HANDLE_H

#include "config_keys.h"

// The section-5 settings whose change makes the daemon re-apply the network.
struct LanConfig {
  int nLanType;        // 5/0
  char szIp[48];       // 5/1
  char szNetmask[48];  // 5/2
  char szGateway[48];  // 5/3
  char szDns1[48];     // 5/4
  char szDns2[48];     // 5/5
  int nPcPortType;     // 5/19
  int nNet22;          // 5/22
  char szNet20[48];    // 5/20
  char szNet21[48];    // 5/21
  char szNet23[48];    // 5/23
  char szNet24[48];    // 5/24
  char szSsid[128];    // 5/13
  int nEncMode;        // 5/10
  int nNetworkId;      // 5/11
  char szWifiKey[64];  // 5/12
  int nLinkType;       // 5/9, 1 = Wi-Fi is the primary link
};

// The NTP settings.
struct NtpInfo {
  int nEnable;          // 9/9
  int nTimeZoneOffset;  // seconds of szTimeZone, negative west of GMT
  char szServer1[64];   // 9/14
  char szServer2[64];   // 9/15
  char szInterval[12];  // 9/17, seconds as text
  char szTimeZone[64];  // 9/12, "GMT+8:00"
};

// The static LAN address settings 5/1 to 5/5.
struct LanInfo {
  char szIp[16];
  char szNetmask[16];
  char szGateway[16];
  char szDns1[16];
  char szDns2[16];
};

// Cache of the time settings.
struct TimeConfig {
  int nDstType;           // 9/3
  int nDstOffset;         // 9/6
  int nNtpInterval;       // 9/17
  int nAutoTime;          // 9/9
  char szTimeZone[64];    // 9/12
  char szTimeZoneName[64];// 9/13
  char szNtpServer1[64];  // 9/14
  char szNtpServer2[64];  // 9/15
  char szDstMode[64];     // 9/16
  char szDstStart[64];    // 9/18
  char szDstEnd[64];      // 9/19
};

// The custom DHCP option settings 4/24 and 4/25.
struct DhcpOptionInfo {
  char szCode[12];
  char szValue[64];
};

class CFileHandle {
 public:
  static CFileHandle *Instance();
  static void DestroyInstance();
  virtual ~CFileHandle();

  // Status publication.
  int SetStatus(int state);
  int SetSecondaryNicStatus(int state);
  int SetInitLocalIp();
  int SetLocalIp(const char *ip);
  int ClearNetStatus();
  int SetRouterNetStatus();
  int SetNTPStatus(int value);

  // Settings and queries.
  int GetIfName(char *buf, int size);
  int GetWiredLinkStatus();
  int GetLanInfo(LanInfo *info);
  int GetNTPInfo(NtpInfo *info);
  int GetTimeZone(char *buf, int size);
  int GetOffsetTime(const char *zone);
  int UpdateLanConfig(LanConfig *cache);
  int UpdateLanType();
  int GetLanType();
  int UpdateTimeZone();
  int GetAutoTime();
  int EnableAutoTime();
  int GetBusyStatus();
  int GetDhcpCustomOption();
  int WriteDhcpOptionIni(const char *section, const char *key, const char *value);
  char *StrTrimCRLF(char *text);

  // Interface commands (file_handle_commands.cpp). Each Compose* writes one
  // command line into buf and returns 0, or -1 with buf empty when a value is
  // not an interface name or a dotted IPv4 address, or the line does not fit.
  // The runners return -1 without running anything for a refused value.
  static int ComposeClearIpCommand(const char *ifname, char *buf, int size);
  static int ComposeLinkCommand(const char *ifname, int up, char *buf, int size);
  static int ComposeAddressCommand(const char *ifname, const char *ip, char *buf, int size);
  static int ComposeNetmaskCommand(const char *ifname, const char *mask, char *buf, int size);
  static int ComposeLinkLocalCommand(const char *ifname, const char *ip, char *buf, int size);
  static int ComposeDefaultRouteCommand(const char *gateway, char *buf, int size);
  // "ifconfig %s 0.0.0.1" and "ifconfig %s up|down", run with (3, 3).
  int ClearInterfaceIp(const char *ifname);
  int SetInterfaceUp(const char *ifname, int up);
  // Address commands; each refuses (-1) a name or value that is no
  // interface name or dotted address. caller names the log line's function.
  int SetLinkLocalIp(const char *ifname, const char *ip);
  // "ifconfig %s up|down" with the short time-out (2, 1).
  int SetInterfaceLinkQuick(const char *ifname, int up);
  int SetInterfaceAddress(const char *ifname, const char *ip, const char *caller);
  int SetInterfaceNetmask(const char *ifname, const char *mask, const char *caller);

  // Kept for the class's completeness; no caller in the daemon.
  int GetDhcpOptionInfo(DhcpOptionInfo *info);
  int IsAutoTimeChanged();
  int GetCachedAutoTime();
  int IsLanTypeChanged();
  int GetLocalIp(char *buf);
  int GetTimeZoneOffset();
  int UpdateNtpInfo();
  int SetCachedNtpEnable(int value);
  int IsNtpEnableChanged();
  int UpdateTimeConfig();

 private:
  CFileHandle();
  CFileHandle(const CFileHandle &) = delete;
  CFileHandle &operator=(const CFileHandle &) = delete;

  static CFileHandle *s_pInstance;

  int m_iAutoTime;
  int m_iLanType;
  char m_szLocalIp[48];
  char m_szTimeZone[64];
  int m_iTimeZoneOffset;
  NtpInfo m_ntpInfo;
  int m_iNtpEnableChanged;
  int m_iLastLanType;
  LanConfig m_lanConfig;
  TimeConfig m_timeConfig;
  void *m_pMutex;  // serialises the updates of the LAN caches
};

#endif
