#include "rtc_store.h"

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef DEVICE_SEAM
#include "device_root.h"
#else
#include <linux/rtc.h>
#include <sys/ioctl.h>
#endif

#include "unique_fd.h"

namespace {

struct FieldRange {
  int low, high;
};
// In the record's order: second, minute, hour, day, weekday, month, year, century.
constexpr FieldRange kRanges[8] = {{0, 59}, {0, 59}, {0, 23}, {1, 31},
                                   {0, 6},  {1, 12}, {0, 99}, {0, 99}};

void ToFields(const RtcTime &t, int f[8]) {
  const uint8_t bytes[8] = {t.second, t.minute, t.hour,  t.day,
                            t.weekday, t.month, t.year, t.century};
  for (int i = 0; i < 8; i++) f[i] = bytes[i];
}

void FromFields(const int f[8], RtcTime *t) {
  t->second = static_cast<uint8_t>(f[0]);
  t->minute = static_cast<uint8_t>(f[1]);
  t->hour = static_cast<uint8_t>(f[2]);
  t->day = static_cast<uint8_t>(f[3]);
  t->weekday = static_cast<uint8_t>(f[4]);
  t->month = static_cast<uint8_t>(f[5]);
  t->year = static_cast<uint8_t>(f[6]);
  t->century = static_cast<uint8_t>(f[7]);
}

bool FieldsValid(const int f[8]) {
  for (int i = 0; i < 8; i++) {
    if (f[i] < kRanges[i].low || f[i] > kRanges[i].high) return false;
  }
  return true;
}

#ifdef DEVICE_SEAM
constexpr const char *kRtcFile = "/var/lib/rtc";
#endif

}  // namespace

bool RtcTimeValid(const RtcTime &t) {
  int f[8];
  ToFields(t, f);
  return FieldsValid(f);
}

std::string RtcTimeToText(const RtcTime &t) {
  int f[8];
  ToFields(t, f);
  char text[64];
  snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d\n", f[0], f[1], f[2], f[3], f[4], f[5],
           f[6], f[7]);
  return text;
}

bool RtcTimeFromText(const char *text, RtcTime *t) {
  if (!text) return false;
  int f[8];
  const char *p = text;
  for (int i = 0; i < 8; i++) {
    char *end;
    errno = 0;
    long v = strtol(p, &end, 10);
    if (end == p || errno != 0 || v < 0 || v > 255) return false;
    f[i] = static_cast<int>(v);
    p = end;
  }
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
  if (*p || !FieldsValid(f)) return false;
  FromFields(f, t);
  return true;
}

#ifdef DEVICE_SEAM

bool RtcRead(RtcTime *t) {
  UniqueFd fd(open(DevicePath(kRtcFile), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return false;
  char text[128];
  ssize_t n = read(fd.get(), text, sizeof text - 1);
  if (n <= 0) return false;
  text[n] = '\0';
  return RtcTimeFromText(text, t);
}

bool RtcWrite(const RtcTime &t) {
  DevicePath path(kRtcFile);
  const std::string tmp = std::string(path.c_str()) + ".tmp";
  if (!path.c_str()[0] || devroot_make_parents(path) != 0 || tmp.size() >= PATH_MAX) {
    return false;
  }
  std::string text = RtcTimeToText(t);
  UniqueFd fd(open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.ok()) return false;
  bool written = write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
  fd.reset();
  if (written && rename(tmp.c_str(), path) == 0) return true;
  unlink(tmp.c_str());
  return false;
}

#else  // the device's RTC driver

bool RtcRead(RtcTime *t) {
  UniqueFd fd(open("/dev/rtc0", O_RDONLY | O_CLOEXEC));
  rtc_time rt;
  memset(&rt, 0, sizeof rt);
  if (!fd.ok() || ioctl(fd.get(), RTC_RD_TIME, &rt) != 0) return false;
  int year = rt.tm_year + 1900;
  int f[8] = {rt.tm_sec, rt.tm_min, rt.tm_hour, rt.tm_mday,
              rt.tm_wday, rt.tm_mon + 1, year % 100, year / 100};
  if (!FieldsValid(f)) return false;
  FromFields(f, t);
  return true;
}

bool RtcWrite(const RtcTime &t) {
  rtc_time rt;
  memset(&rt, 0, sizeof rt);
  rt.tm_sec = t.second;
  rt.tm_min = t.minute;
  rt.tm_hour = t.hour;
  rt.tm_mday = t.day;
  rt.tm_wday = t.weekday;
  rt.tm_mon = t.month - 1;
  rt.tm_year = t.century * 100 + t.year - 1900;
  UniqueFd fd(open("/dev/rtc0", O_WRONLY | O_CLOEXEC));
  return fd.ok() && ioctl(fd.get(), RTC_SET_TIME, &rt) == 0;
}

#endif
