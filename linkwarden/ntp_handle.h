// CNtpHandle: when to ask a time server, the query thread "ntp_time" with
// its server order, retries and pauses, and the hand-over of a result or of
// a time-zone change to the clock code.
#ifndef LINKWARDEN_NTP_HANDLE_H
#define LINKWARDEN_NTP_HANDLE_H

#include <atomic>

#include "file_handle.h"
#include "vzlib.h"

class CNtpHandle {
 public:
  static CNtpHandle *Instance();
  static void DestroyInstance();
  virtual ~CNtpHandle();

  // Values of m_iSyncState.
  enum SyncState : int { kSyncIdle = -1, kSyncResultStored = 0, kSyncQuerying = 1 };
  // Values of m_iResultType, the kind of hand-over to the clock code.
  enum ResultType : int { kNoResult = -1, kNtpResult = 0, kZoneChange = 1 };

  // Start-up copy of the settings, on the main thread.
  void LoadNtpInfo();
  // First step of every work tick: starts a query thread when a cycle is due
  // and no zone change waits to be handed over.
  void NtpTick();
  // 1 when a new cycle starts now, else 0.
  int CheckNtpTimeCycle();
  int StartNtpThread();
  static void *ntp_thread(void *arg);
  int SyncNtpTime();
  // 1 when the calling query thread must stop.
  int IsNtpThreadQuit();
  int HasNtpResult();
  // 0 with t filled (UTC plus the zone offset, or the clock moved by the
  // change of zone offset), or -1.
  int CheckNtpTime(TimeSample *t);
  // A ResultType.
  int GetNtpResultState();
  void ResetNtpResult();
  void OnNtpSettingChanged(int forced);

  // The zone offset last added to a handed-over value; put back when the
  // clock could not be set, so the hand-over can be repeated.
  int AppliedTzOffset();
  void RestoreAppliedTzOffset(int offset);

 private:
  CNtpHandle();
  CNtpHandle(const CNtpHandle &) = delete;
  CNtpHandle &operator=(const CNtpHandle &) = delete;

  void ForceCycle();
  // The interval text in seconds, bounded to one hour ... one week.
  int NtpInterval() const;
  // Copies one server name under the mutex.
  void CopyServers(char *server1, char *server2, int size);
  // A pause of seconds one-second sleeps; false when told to quit.
  bool Pause(int seconds, int quit_line);
  void Heartbeat(int line);

  static CNtpHandle *s_pInstance;

  void *m_pResultMutex;
  std::atomic<int> m_iSyncState;
  std::atomic<int> m_bStop;
  std::atomic<int> m_iThreadTid;
  NtpInfo m_stNtpInfo;
  int m_iCntTimeOut;
  int m_iLastCycleUptime;
  int m_iAppliedTzOffset;
  int m_iResultType;
  TimeSample m_stResult;
};

#endif
