// CWifiControl: Wi-Fi client and router mode. wpa_supplicant is started
// through /app/scripts/wpa.sh, the connection is made by the Wi-Fi agent
// (IPC id 70), router mode is switched by /app/scripts/wifi_nat.sh; the
// agent's reports go on to the panel (id 2) and the aux peer (id 3).
// Everything but GetWifiLinkStatus runs on the queue thread.
#ifndef LINKWARDEN_WIFI_CONTROL_H
#define LINKWARDEN_WIFI_CONTROL_H

#include "file_handle.h"
#include "vzlib.h"
#include "wpa_records.h"

// GetWifiLinkStatus results.
constexpr int kWifiLinkDown = 0;
constexpr int kWifiLinkUp = 1;
constexpr int kWifiLinkOther = 3;

class CWifiControl {
 public:
  static CWifiControl *Instance();
  static void DestroyInstance();
  virtual ~CWifiControl();

  // The Wi-Fi messages of the queue; data holds len bytes followed by a
  // NUL, or is null (len 0). Returns 0.
  int OnMessage(unsigned int id, int param1, int param2, const char *data, int len);

  // Mode: entered when 5/9 has just become 1, left when it no longer is.
  int StartWifi();
  void StopWifi();
  // The pending Wi-Fi action (5/14), then DHCP on wlan0 when the LAN
  // settings changed.
  int HandleNetworkSetting(int force, int prefixCheck);

  // A status report as it arrived (len bytes).
  void OnWpaReportStatus(int param1, int param2, const char *data, int len);
  // A scan report as it arrived (len bytes).
  void SendScanReport(int param1, int param2, const char *data, int len);
  void StartScan();
  void StopScan();

  // The scripts.
  void StartDhcpServer();
  void StopDhcpServer();
  void RestartWpa();
  void StopWpa();

  void StartWifiDhcp();
  void ResetWifiNetStatus();
  // kWifiLinkUp when connected, kWifiLinkDown when disconnected,
  // kWifiLinkOther otherwise; callable from any thread.
  int GetWifiLinkStatus();
  // One step of the watchdog, on each work tick of the clock code.
  void WifiWatchdogTick();

 private:
  CWifiControl();
  CWifiControl(const CWifiControl &) = delete;
  CWifiControl &operator=(const CWifiControl &) = delete;

  // m_wpaStatus.nStatus is read by other threads: written only here.
  void HoldStatus(int32_t status);
  void ForgetWpaStatus();
  // Takes what a decoded report changes; 1 when it counts as a change.
  int TakeReport(const WpaStatus &report);
  void SendConnectInfo(unsigned int id, const WpaConnectInfo &info);
  void SendAction(const WpaConnectInfo &info, int action);

  static CWifiControl *s_pInstance;

  int m_iLastLinkType;
  WpaStatus m_wpaStatus;
  int m_iLastLanType;
  tv m_tvWatchdogStart;
  int m_iWatchdogOn;
  LanConfig m_lanConfig;
};

#endif
