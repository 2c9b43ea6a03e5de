#include "system_time_handle.h"

#include <cstring>
#include <ctime>

#include "apipa_handle.h"
#include "cfg.h"
#include "clock.h"
#include "config_keys.h"
#include "devctrl.h"
#include "dst_handle.h"
#include "file_handle.h"
#include "message_handle.h"
#include "ntp_handle.h"
#include "vzlog.h"
#include "wall_calendar.h"
#include "wifi_control.h"

namespace {

constexpr int kBusyClockHeld = 3;
constexpr int kWorkTickDivider = 2;
constexpr int kSetFailLogPeriod = 60;  // uptime seconds

bool RtcFieldsValid(const RtcTime &r) {
  int year = r.century * 100 + r.year;
  return r.second <= 59 && r.minute <= 59 && r.hour <= 23 && r.weekday <= 6 &&
         r.century <= 99 && r.year <= 99 && CDstHandle::IsValidMonthDay(year, r.month, r.day);
}

}  // namespace

CSystemTimeHandle *CSystemTimeHandle::s_pInstance = nullptr;

CSystemTimeHandle *CSystemTimeHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CSystemTimeHandle();
  return s_pInstance;
}

void CSystemTimeHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CSystemTimeHandle::CSystemTimeHandle()
    : m_iCntTimerBase(-1), m_bSetFailLogged(false), m_iSetFailLogUptime(0) {}

CSystemTimeHandle::~CSystemTimeHandle() {}

void CSystemTimeHandle::LoadTimeSettings() {
  CNtpHandle::Instance()->LoadNtpInfo();
  CDstHandle::Instance()->LoadDstSettings();
}

bool CSystemTimeHandle::WorkTickDue() {
  int n = m_iCntTimerBase - 1;
  if (n > 0) {
    m_iCntTimerBase = n;
    return false;
  }
  m_iCntTimerBase = kWorkTickDivider;
  return true;
}

bool CSystemTimeHandle::SetFailureLogDue() {
  int now = vz_get_uptime_seconds();
  if (m_bSetFailLogged && now - m_iSetFailLogUptime < kSetFailLogPeriod) return false;
  m_bSetFailLogged = true;
  m_iSetFailLogUptime = now;
  return true;
}

bool CSystemTimeHandle::SetClock(TimeSample *t) {
  t->tv_sec += vz_get_uptime_seconds() - t->nUptime;
  struct timeval value;
  value.tv_sec = t->tv_sec;
  value.tv_usec = t->tv_usec;
  if (clock_wall_set(&value) != 0) {
    if (SetFailureLogDue()) {
      vz_log_err("%s %d: set system time failed! sec<%d>", "HandleTimerBase", 112, t->tv_sec);
    }
    return false;
  }
  m_bSetFailLogged = false;
  return true;
}

void CSystemTimeHandle::HandleTimerBase() {
  if (!WorkTickDue()) return;
  CNtpHandle *ntp = CNtpHandle::Instance();
  CDstHandle *dst = CDstHandle::Instance();
  ntp->NtpTick();
  dst->DstTick();
  CWifiControl::Instance()->WifiWatchdogTick();
  CApipaHandle::Instance()->ApipaTick();
  if (CFileHandle::Instance()->GetBusyStatus() == kBusyClockHeld) return;

  TimeSample s;
  memset(&s, 0, sizeof s);
  // What the routes change, put back when the clock cannot be set so that
  // the work stays pending.
  CDstHandle::AppliedState dst_before = dst->SaveApplied();
  int tz_before = ntp->AppliedTzOffset();
  bool ntp_route = ntp->HasNtpResult() != 0;
  int state = CNtpHandle::kNoResult;
  if (ntp_route) {
    if (ntp->CheckNtpTime(&s) != 0) return;
    vz_log_err("%s %d ", "HandleTimerBase", 86);
    state = ntp->GetNtpResultState();
    // A fresh NTP result carries no daylight-saving offset yet.
    dst->ApplyDstIfEnabled(&s, state == CNtpHandle::kNtpResult ? 1 : 0);
  } else {
    if (!dst->IsDstChangePending()) return;
    s = WallClockSample();
    if (dst->ApplyDst(&s, 0) != 0) return;
  }

  if (!SetClock(&s)) {
    dst->RestoreApplied(dst_before);
    if (ntp_route) ntp->RestoreAppliedTzOffset(tz_before);
    return;
  }
  SyncRtcTimeByNtp(&s);
  vz_log_err("%s %d: tv_sec(%d)", "HandleTimerBase", 118, s.tv_sec);

  if (!ntp_route) {
    CMessageHandle::SendStatusChangeMsg(NETWORK_STATE_OBTAINING);
    return;
  }
  if (state == CNtpHandle::kZoneChange) {
    CMessageHandle::SendStatusChangeMsg(NETWORK_STATE_OBTAINING);
    CMessageHandle::SetFirstNtpSync(0);
  } else if (CMessageHandle::GetFirstNtpSync() == 1) {
    CMessageHandle::SendStatusChangeMsg(NETWORK_STATE_OBTAINING);
    CMessageHandle::SetFirstNtpSync(0);
    CFileHandle::Instance()->SetNTPStatus(1);
    CMessageHandle::SendStatusChangeMsg(NETWORK_STATE_NTP_SYNCED);
  }
  ntp->ResetNtpResult();
}

void CSystemTimeHandle::SyncRtcTimeByNtp(const TimeSample *t) {
  if (!t) return;
  struct tm cal;
  if (!WallToCalendar(static_cast<time_t>(t->tv_sec), &cal)) return;
  RtcTime rtc;
  memset(&rtc, 0, sizeof rtc);
  int year = cal.tm_year + 1900;
  rtc.second = static_cast<uint8_t>(cal.tm_sec);
  rtc.minute = static_cast<uint8_t>(cal.tm_min);
  rtc.hour = static_cast<uint8_t>(cal.tm_hour);
  rtc.day = static_cast<uint8_t>(cal.tm_mday);
  rtc.weekday = static_cast<uint8_t>(cal.tm_wday);
  rtc.month = static_cast<uint8_t>(cal.tm_mon + 1);
  rtc.year = static_cast<uint8_t>(year % 100);
  rtc.century = static_cast<uint8_t>(year / 100);
  devctrl_rtc_time_update(&rtc);
  vz_log_err("%s %d : %d%d-%d-%d %d:%d:%d %d", "SyncRtcTimeByNtp", 209, rtc.century, rtc.year,
             rtc.month, rtc.day, rtc.hour, rtc.minute, rtc.second, rtc.weekday);
}

void CSystemTimeHandle::SetTimeInfo() {
  CFileHandle *file = CFileHandle::Instance();
  if (file->GetAutoTime()) {
    file->EnableAutoTime();
    return;
  }
  RtcTime rtc;
  memset(&rtc, 0, sizeof rtc);
  int read = devctrl_rtc_time_get(&rtc);
  vz_log_err("%s %d : %d%d-%d-%d %d:%d:%d %d", "SetTimeInfo", 227, rtc.century, rtc.year,
             rtc.month, rtc.day, rtc.hour, rtc.minute, rtc.second, rtc.weekday);
  // A clock set from a failed or garbled read would be worse than none.
  if (read != 0 || !RtcFieldsValid(rtc)) {
    vz_log_err("%s %d : read rtc failed!", "SetTimeInfo", 230);
    return;
  }
  struct tm cal;
  memset(&cal, 0, sizeof cal);
  cal.tm_year = rtc.century * 100 + rtc.year - 1900;
  cal.tm_mon = rtc.month - 1;
  cal.tm_mday = rtc.day;
  cal.tm_hour = rtc.hour;
  cal.tm_min = rtc.minute;
  cal.tm_sec = rtc.second;
  cal.tm_wday = rtc.weekday;
  time_t seconds = WallFromCalendar(&cal);
  vz_log_err("%s %d : %d-%d-%d %d:%d:%d", "SetTimeInfo", 248, cal.tm_year, cal.tm_mon,
             cal.tm_mday, cal.tm_hour, cal.tm_min, cal.tm_sec);
  struct timeval value;
  value.tv_sec = seconds;
  value.tv_usec = 0;
  if (clock_wall_set(&value) != 0) {
    vz_log_err("%s %d : set system time failed! sec<%d>", "SetTimeInfo", 254,
               static_cast<int>(seconds));
  }
}

void CSystemTimeHandle::OnTimeZoneChanged() {
  TimeZoneEntry *list = cfg_get_timezone_list();
  char name[64] = {0};
  char zone[64] = {0};
  cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE_NAME, name, sizeof name, "");
  cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, zone, sizeof zone, "");
  bool changed = CDstHandle::Instance()->IsZoneNameChanged() != 0 ||
                 CFileHandle::Instance()->UpdateTimeZone() != 0;
  if (changed) {
    for (TimeZoneEntry *e = list; e; e = e->pNext) {
      if (!strstr(name, e->szZoneName)) continue;
      if (strcmp(name, e->szZoneName) != 0) {
        cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE_NAME, e->szZoneName);
        cfg_save(CONFIG_SECTION_SYSTEM);
      }
      if (strcmp(zone, e->szZoneOffset) != 0) {
        cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, e->szZoneOffset);
        cfg_save(CONFIG_SECTION_SYSTEM);
      }
      break;
    }
  }
  while (list) {
    TimeZoneEntry *next = list->pNext;
    vz_free(list);
    list = next;
  }
  CNtpHandle::Instance()->OnNtpSettingChanged(0);
  CDstHandle::Instance()->HandleSettingChanged(0);
}

void CSystemTimeHandle::OnNetworkAddressChanged() {
  CNtpHandle::Instance()->OnNtpSettingChanged(1);
  CDstHandle::Instance()->HandleSettingChanged(1);
}
