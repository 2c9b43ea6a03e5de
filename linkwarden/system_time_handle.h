// CSystemTimeHandle: the device clock, the RTC and the daemon's periodic work tick.
#ifndef LINKWARDEN_SYSTEM_TIME_HANDLE_H
#define LINKWARDEN_SYSTEM_TIME_HANDLE_H

class CSystemTimeHandle {
 public:
  static CSystemTimeHandle *Instance();
  static void DestroyInstance();
  virtual ~CSystemTimeHandle();

  // Placeholder: completed with the clock and periodic work.
  // Creates the NTP cycle and the daylight-saving rules.
  void LoadTimeSettings();
  void SetTimeInfo();
  void HandleTimerBase();
  void OnTimeZoneChanged();
  void OnNetworkAddressChanged();

 private:
  CSystemTimeHandle();
  CSystemTimeHandle(const CSystemTimeHandle &) = delete;
  CSystemTimeHandle &operator=(const CSystemTimeHandle &) = delete;

  static CSystemTimeHandle *s_pInstance;
};

#endif
