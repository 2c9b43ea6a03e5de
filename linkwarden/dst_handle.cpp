#include "dst_handle.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "config_keys.h"
#include "vzlog.h"
#include "wall_calendar.h"

namespace {

constexpr int kRuleTextSize = 64;
constexpr int kMaxOffsetMinutes = 300;
constexpr int kDstTickPeriod = 10;

// atoi rules on one field: leading blanks and a sign, digits up to the first
// other character; no digits give 0. Saturates instead of overflowing.
int FieldValue(const char *begin, const char *end) {
  char text[kRuleTextSize] = {0};
  size_t len = static_cast<size_t>(end - begin);
  if (len >= sizeof text) len = sizeof text - 1;
  memcpy(text, begin, len);
  errno = 0;
  long v = strtol(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Splits "a/b/.../z" into count fields; a missing "/" leaves that field and
// every later one empty (0).
void SplitRule(const char *text, int *fields, int count) {
  for (int i = 0; i < count; i++) fields[i] = 0;
  const char *pos = text;
  for (int i = 0; i < count - 1; i++) {
    const char *slash = strchr(pos, '/');
    if (!slash) return;
    fields[i] = FieldValue(pos, slash);
    pos = slash + 1;
  }
  fields[count - 1] = FieldValue(pos, pos + strlen(pos));
}

int YearOf(const TimeSample *t) {
  int in[2] = {t->tv_sec, t->tv_usec / 1000};
  int fields[VZ_TIME_FIELD_COUNT] = {0};
  vz_time_decode(in, fields);
  return fields[VZ_TIME_YEAR];
}

// The rule date as clock seconds, through the calendar text as the rule
// would print it.
long RuleDateSeconds(int year, int month, int day, int hour) {
  char text[64];
  snprintf(text, sizeof text, "%d-%d-%d %d:00:00", year, month, day, hour);
  struct tm cal;
  memset(&cal, 0, sizeof cal);
  if (!strptime(text, "%Y-%m-%d %H:%M:%S", &cal)) return -1;
  return static_cast<long>(WallFromCalendar(&cal));
}

// Weekday of the first day of the month, 1 = Monday .. 7 = Sunday.
int FirstWeekdayOfMonth(int year, int month) {
  int m = month, y = year;
  if (month <= 2) {
    m = month + 12;
    y = year - 1;
  }
  int q = m + 1;
  int f = (2 * q + (3 * q) / 5 + y + y / 4 - y / 100 + y / 400) % 7;
  return f == 0 ? 7 : f;
}

}  // namespace

CDstHandle *CDstHandle::s_pInstance = nullptr;

CDstHandle *CDstHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CDstHandle();
  return s_pInstance;
}

void CDstHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CDstHandle::CDstHandle()
    : m_bAutoTime(0),
      m_bValid(1),
      m_iDstMode(0),
      m_iDstOffset(0),
      m_iAppliedOffset(0),
      m_iCntDstTick(-1),
      m_bChanged(0) {
  memset(&m_dstInfo, 0, sizeof m_dstInfo);
  memset(m_szTzName, 0, sizeof m_szTzName);
}

CDstHandle::~CDstHandle() {}

void CDstHandle::LoadDstInfo(DstInfo *info) {
  if (!info) return;
  int mode = cfg_get_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_MODE, 0);
  memset(info, 0, sizeof *info);
  if (mode == 1) {
    cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_START, info->szStart,
                   sizeof info->szStart, "");
    cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_END, info->szEnd, sizeof info->szEnd,
                   "");
    cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_OFFSET, info->szOffset,
                   sizeof info->szOffset, "");
    info->nType = cfg_get_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_TYPE, 0);
  } else if (mode == 2) {
    char name[64] = {0};
    cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE_NAME, name, sizeof name, "");
    cfg_get_dst_info_by_timezone(name, info);
  }
}

int CDstHandle::GetOffsetTime(const char *text) {
  if (!text || !text[0]) {
    vz_log_debug("%s failed, input is NULL!", "GetOffsetTime");
    return 0;
  }
  int minutes;
  if (text[0] == '-') {
    minutes = -vz_atoi(text + 1);
  } else if (text[0] == '+') {
    minutes = vz_atoi(text + 1);
  } else {
    minutes = vz_atoi(text);
  }
  if (minutes > kMaxOffsetMinutes) minutes = kMaxOffsetMinutes;
  if (minutes < -kMaxOffsetMinutes) minutes = -kMaxOffsetMinutes;
  return minutes * 60;
}

void CDstHandle::LoadDstSettings() {
  m_bAutoTime = cfg_get_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 0);
  m_iDstMode = cfg_get_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_MODE, 0);
  memset(m_szTzName, 0, sizeof m_szTzName);
  cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE_NAME, m_szTzName, sizeof m_szTzName,
                 "");
  LoadDstInfo(&m_dstInfo);
  m_iDstOffset = GetOffsetTime(m_dstInfo.szOffset);
  m_bValid = 1;
  if (CheckDstRule() != 0) m_bValid = 0;
}

int CDstHandle::CheckDstRule() {
  TimeSample now = WallClockSample();
  return GetTimeStatus(&now) == kRuleUnusable ? -1 : 0;
}

int CDstHandle::IsLeapYear(int year) {
  if (year % 4 == 0 && year % 100 != 0) return 1;
  return year % 400 == 0 ? 1 : 0;
}

int CDstHandle::IsValidMonthDay(int year, int month, int day) {
  int last;
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      last = 31;
      break;
    case 4: case 6: case 9: case 11:
      last = 30;
      break;
    case 2:
      last = IsLeapYear(year) ? 29 : 28;
      break;
    default:
      return 0;
  }
  return day >= 1 && day <= last ? 1 : 0;
}

long CDstHandle::CalculateSecondByDay(const char *rule, const TimeSample *t) {
  if (!rule || !t) {
    vz_log_err("%s %d ", "CalculateSecondByDay", 567);
    return -1;
  }
  int f[3];
  SplitRule(rule, f, 3);
  int month = f[0], day = f[1], hour = f[2];
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23) {
    vz_log_err("%s %d ", "CalculateSecondByDay", 598);
    return -1;
  }
  return RuleDateSeconds(YearOf(t), month, day, hour);
}

long CDstHandle::CalculateSecondByWeek(const char *rule, const TimeSample *t) {
  if (!rule || !t) return -1;
  int f[4];
  SplitRule(rule, f, 4);
  int month = f[0], week = f[1], weekday = f[2], hour = f[3];
  if (month < 1 || month > 12 || week < 1 || week > 5 || weekday < 1 || weekday > 7 ||
      hour < 0 || hour > 23) {
    return -1;
  }
  int year = YearOf(t);
  int first = FirstWeekdayOfMonth(year, month);
  int day = 7 * (week - 1) + 1 + (weekday >= first ? weekday - first : weekday - first + 7);
  if (!IsValidMonthDay(year, month, day)) day -= 7;
  return RuleDateSeconds(year, month, day, hour);
}

int CDstHandle::GetTimeStatus(const TimeSample *t) {
  if (!t) return kRuleUnusable;
  long start, end;
  if (m_dstInfo.nType == 0) {
    start = CalculateSecondByDay(m_dstInfo.szStart, t);
    end = CalculateSecondByDay(m_dstInfo.szEnd, t);
  } else if (m_dstInfo.nType == 1) {
    start = CalculateSecondByWeek(m_dstInfo.szStart, t);
    end = CalculateSecondByWeek(m_dstInfo.szEnd, t);
  } else {
    vz_log_err("%s %d: m_dstInfo.type(%d) no support!", "GetTimeStatus", 326, m_dstInfo.nType);
    return kRuleUnusable;
  }
  if (start < 0 || end < 0 || start == end) {
    vz_log_err("%s %d: lDtsStartTime(%d) or lDtsEndTime(%d) invalid!!!", "GetTimeStatus", 334,
               static_cast<int>(start), static_cast<int>(end));
    return kRuleUnusable;
  }
  long now = t->tv_sec;
  bool inside = start < end ? (now >= start && now < end) : (now >= start || now < end);
  return inside ? kInsideDst : kOutsideDst;
}

bool CDstHandle::DstTickCountdown() {
  int n = m_iCntDstTick - 1;
  if (n > 0) {
    m_iCntDstTick = n;
    return false;
  }
  m_iCntDstTick = kDstTickPeriod;
  return true;
}

void CDstHandle::DstTick() {
  if (!m_bAutoTime || !m_iDstMode || !m_bValid) return;
  if (!DstTickCountdown()) return;
  TimeSample now = WallClockSample();
  // The rule is tested against standard time.
  if (m_iAppliedOffset != 0) now.tv_sec -= m_iAppliedOffset;
  int s = GetTimeStatus(&now);
  if (s == kInsideDst && m_iAppliedOffset != m_iDstOffset) m_bChanged = 1;
  if (s == kOutsideDst && m_iAppliedOffset != 0) m_bChanged = 1;
}

int CDstHandle::IsDstChangePending() { return m_bAutoTime && m_bChanged ? 1 : 0; }

void CDstHandle::SetDstActive(int active) {
  cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_DST_ACTIVE, active);
}

int CDstHandle::ApplyDst(TimeSample *t, int reset) {
  if (!t || !m_bAutoTime) return -1;
  TimeSample c = *t;
  m_bChanged = 0;
  if (reset) {
    m_iAppliedOffset = 0;
  } else if (m_iAppliedOffset != 0) {
    c.tv_sec -= m_iAppliedOffset;
  }
  if (m_iDstMode == 0 && m_iAppliedOffset != 0) {
    t->tv_sec -= m_iAppliedOffset;
    m_iAppliedOffset = 0;
    SetDstActive(0);
    return 0;
  }
  int s = GetTimeStatus(&c);
  if (s == kInsideDst) {
    if (m_iAppliedOffset == m_iDstOffset) return -1;
    t->tv_sec += m_iDstOffset - m_iAppliedOffset;
    m_iAppliedOffset = m_iDstOffset;
    SetDstActive(1);
    return 0;
  }
  if (s == kOutsideDst || s == kRuleUnusable) {
    if (m_iAppliedOffset == 0) return -1;
    t->tv_sec -= m_iAppliedOffset;
    m_iAppliedOffset = 0;
    SetDstActive(0);
    return 0;
  }
  return -1;
}

int CDstHandle::ApplyDstIfEnabled(TimeSample *t, int reset) {
  if (!t || !m_bAutoTime || !m_iDstMode) return 0;
  return ApplyDst(t, reset) == 0 ? 1 : 0;
}

int CDstHandle::IsZoneNameChanged() {
  char name[64] = {0};
  cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE_NAME, name, sizeof name, "");
  return strcmp(name, m_szTzName) != 0 ? 1 : 0;
}

void CDstHandle::HandleSettingChanged(int forced) {
  if (!forced) {
    int auto_time = cfg_get_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 0);
    int mode = cfg_get_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_MODE, 0);
    char name[64] = {0};
    cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE_NAME, name, sizeof name, "");
    DstInfo info;
    LoadDstInfo(&info);
    if (auto_time == m_bAutoTime && mode == m_iDstMode && strcmp(name, m_szTzName) == 0 &&
        memcmp(&info, &m_dstInfo, sizeof info) == 0) {
      return;
    }
    // The clock keeps what it carries, the applied offset included, so a
    // switch turned off and on again does not add the offset twice.
    m_dstInfo = info;
    m_bAutoTime = auto_time;
    m_iDstMode = mode;
    memcpy(m_szTzName, name, sizeof m_szTzName);
    m_iDstOffset = GetOffsetTime(m_dstInfo.szOffset);
    m_bValid = 1;
    if (CheckDstRule() != 0) m_bValid = 0;
  }
  vz_log_err("%s %d", "HandleSettingChanged", 177);
  m_bChanged = 1;
}

CDstHandle::AppliedState CDstHandle::SaveApplied() {
  AppliedState s;
  s.iAppliedOffset = m_iAppliedOffset;
  s.bChanged = m_bChanged;
  s.iDstActive = cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_DST_ACTIVE, -1);
  return s;
}

void CDstHandle::RestoreApplied(const AppliedState &state) {
  m_iAppliedOffset = state.iAppliedOffset;
  m_bChanged = state.bChanged;
  int now = cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_DST_ACTIVE, -1);
  int before = state.iDstActive >= 0 ? state.iDstActive : 0;
  if (now >= 0 && now != before) SetDstActive(before);
}
