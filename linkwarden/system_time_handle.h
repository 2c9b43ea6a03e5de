// CSystemTimeHandle: the device clock (kept in local wall time), the RTC and
// the daemon's periodic work tick.
#ifndef LINKWARDEN_SYSTEM_TIME_HANDLE_H
#define LINKWARDEN_SYSTEM_TIME_HANDLE_H

#include "vzlib.h"

class CSystemTimeHandle {
 public:
  static CSystemTimeHandle *Instance();
  static void DestroyInstance();
  virtual ~CSystemTimeHandle();

  // The NTP cycle's and the daylight-saving rules' start-up loads.
  void LoadTimeSettings();
  // Start-up clock setting from the RTC (automatic time off).
  void SetTimeInfo();
  // Every tick message; the work runs on every second one.
  void HandleTimerBase();
  void OnTimeZoneChanged();
  void OnNetworkAddressChanged();
  // Writes the sample's time to the RTC.
  void SyncRtcTimeByNtp(const TimeSample *t);

 private:
  CSystemTimeHandle();
  CSystemTimeHandle(const CSystemTimeHandle &) = delete;
  CSystemTimeHandle &operator=(const CSystemTimeHandle &) = delete;

  bool WorkTickDue();
  // Sets the clock to the sample moved by the uptime passed since it was
  // taken; false when the clock could not be set.
  bool SetClock(TimeSample *t);
  // A clock that stays unsettable is logged once per minute, not per tick.
  bool SetFailureLogDue();

  static CSystemTimeHandle *s_pInstance;

  int m_iCntTimerBase;
  bool m_bSetFailLogged;
  int m_iSetFailLogUptime;
};

#endif
