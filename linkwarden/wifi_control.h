// CWifiControl: Wi-Fi client and router mode, driven through the supplicant's
// scripts and the Wi-Fi agent.
#ifndef LINKWARDEN_WIFI_CONTROL_H
#define LINKWARDEN_WIFI_CONTROL_H

class CWifiControl {
 public:
  static CWifiControl *Instance();
  static void DestroyInstance();
  virtual ~CWifiControl();

  // Placeholder: completed with Wi-Fi client and router mode; until then
  // Wi-Fi is never connected.
  // data holds len bytes followed by a NUL, or is null (len 0).
  int OnMessage(unsigned int id, int param1, int param2, const char *data, int len);
  int StartWifi();
  void StopWifi();
  int HandleNetworkSetting(int force, int prefixCheck);
  void ResetWifiNetStatus();
  // 1 connected, 0 disconnected, 3 otherwise.
  int GetWifiLinkStatus();
  // One step of the Wi-Fi watchdog, on each work tick.
  void WifiWatchdogTick();

 private:
  CWifiControl();
  CWifiControl(const CWifiControl &) = delete;
  CWifiControl &operator=(const CWifiControl &) = delete;

  static CWifiControl *s_pInstance;
};

#endif
