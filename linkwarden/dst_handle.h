// CDstHandle: the daylight-saving rule of the device (by hand in section 9
// or by zone name from the store), whether the clock lies inside its period,
// and the daylight-saving part of the local wall time the clock carries.
#ifndef LINKWARDEN_DST_HANDLE_H
#define LINKWARDEN_DST_HANDLE_H

#include "cfg.h"
#include "vzlib.h"

class CDstHandle {
 public:
  static CDstHandle *Instance();
  static void DestroyInstance();
  virtual ~CDstHandle();

  // Results of GetTimeStatus.
  enum TimeStatus : int { kRuleUnusable = -1, kInsideDst = 0, kOutsideDst = 1 };

  // Start-up load, on the main thread before the queue thread exists.
  void LoadDstSettings();
  // Reload after a change of section 9 (forced 0) or only mark a change.
  void HandleSettingChanged(int forced);
  // Every work tick: marks a change when the applied offset no longer
  // matches the period.
  void DstTick();
  int IsDstChangePending();
  // 0 when it changed t (and 29/65), -1 when there was nothing to change.
  int ApplyDst(TimeSample *t, int reset);
  int ApplyDstIfEnabled(TimeSample *t, int reset);
  int IsZoneNameChanged();

  // A TimeStatus: inside the period, outside, or the rule cannot be evaluated.
  int GetTimeStatus(const TimeSample *t);
  // The rule date of the clock value's year in clock seconds, or -1.
  long CalculateSecondByDay(const char *rule, const TimeSample *t);
  long CalculateSecondByWeek(const char *rule, const TimeSample *t);
  // Minutes text ("+60", "-30") to seconds, at most five hours either way.
  int GetOffsetTime(const char *text);
  void LoadDstInfo(DstInfo *info);
  int CheckDstRule();
  static int IsLeapYear(int year);
  static int IsValidMonthDay(int year, int month, int day);

  // What a clock setting changes here, so that a setting that failed can
  // leave the change pending.
  struct AppliedState {
    int iAppliedOffset;
    int bChanged;
    int iDstActive;  // 29/65 before, -1 when unset
  };
  AppliedState SaveApplied();
  void RestoreApplied(const AppliedState &state);

  int AppliedOffset() const { return m_iAppliedOffset; }

 private:
  CDstHandle();
  CDstHandle(const CDstHandle &) = delete;
  CDstHandle &operator=(const CDstHandle &) = delete;

  bool DstTickCountdown();
  void SetDstActive(int active);

  static CDstHandle *s_pInstance;

  int m_bAutoTime;
  int m_bValid;
  DstInfo m_dstInfo;
  int m_iDstMode;
  char m_szTzName[64];
  int m_iDstOffset;
  int m_iAppliedOffset;
  int m_iCntDstTick;
  int m_bChanged;
};

#endif
