// The zone list and the daylight-saving rules shipped with the store.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "cfg.h"
#include "temp_root.h"

namespace {

struct Zone {
  std::string offset, name;
};

std::vector<Zone> TakeList() {
  std::vector<Zone> zones;
  for (TimeZoneEntry *e = cfg_get_timezone_list(); e;) {
    zones.push_back({e->szZoneOffset, e->szZoneName});
    TimeZoneEntry *next = e->pNext;
    free(e);
    e = next;
  }
  return zones;
}

// Day of month of an M/W/D/H rule in the year (week 5 = last), by the calendar.
int RuleDay(int year, const char *rule, int *month) {
  int m, w, d, h;
  if (sscanf(rule, "%d/%d/%d/%d", &m, &w, &d, &h) != 4) return -1;
  *month = m;
  int found = -1, seen = 0;
  for (int day = 1; day <= 31; day++) {
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    time_t t = timegm(&tm);
    struct tm check;
    gmtime_r(&t, &check);
    if (check.tm_mon != m - 1) break;
    int weekday = check.tm_wday == 0 ? 7 : check.tm_wday;
    if (weekday == d && (++seen == w || w == 5)) found = day;
    if (seen == w && w != 5) break;
  }
  return found;
}

}  // namespace

TEST(CfgZones, ListHoldsRealZonesWithOffsets) {
  TempRoot root;
  std::vector<Zone> zones = TakeList();
  ASSERT_GE(zones.size(), 40u);
  std::map<std::string, std::string> by_name;
  for (const Zone &z : zones) by_name[z.name] = z.offset;
  EXPECT_EQ(by_name.size(), zones.size()) << "names are unique";
  const std::pair<const char *, const char *> want[] = {
      {"Europe/Berlin", "GMT+1:00"},  {"America/New_York", "GMT-5:00"},
      {"Asia/Shanghai", "GMT+8:00"},  {"Asia/Kolkata", "GMT+5:30"},
      {"Europe/London", "GMT+0:00"},  {"Australia/Sydney", "GMT+10:00"},
      {"Asia/Kathmandu", "GMT+5:45"}, {"America/St_Johns", "GMT-3:30"},
  };
  for (const auto &w : want) EXPECT_EQ(by_name[w.first], w.second) << w.first;
  for (const Zone &z : zones) {
    int h = -1, m = -1;
    char sign = 0, end = 0;
    ASSERT_EQ(sscanf(z.offset.c_str(), "GMT%c%d:%d%c", &sign, &h, &m, &end), 3) << z.offset;
    EXPECT_TRUE(sign == '+' || sign == '-') << z.offset;
    EXPECT_TRUE(h >= 0 && h <= 14 && (m == 0 || m == 30 || m == 45)) << z.offset;
  }
}

// The daemon takes the first entry whose name occurs inside the configured one.
TEST(CfgZones, NoNameContainsAnother) {
  TempRoot root;
  std::vector<Zone> zones = TakeList();
  for (const Zone &a : zones) {
    for (const Zone &b : zones) {
      if (&a == &b) continue;
      EXPECT_EQ(a.name.find(b.name), std::string::npos) << a.name << " / " << b.name;
    }
  }
}

TEST(CfgZones, DstRulesOfKnownZones) {
  TempRoot root;
  struct Case {
    const char *zone;
    int type;
    const char *start, *end, *offset;
  } cases[] = {
      {"Europe/Berlin", 1, "3/5/7/2", "10/5/7/2", "60"},
      {"Europe/London", 1, "3/5/7/1", "10/5/7/1", "60"},
      {"Europe/Athens", 1, "3/5/7/3", "10/5/7/3", "60"},
      {"America/New_York", 1, "3/2/7/2", "11/1/7/1", "60"},
      {"Australia/Sydney", 1, "10/1/7/2", "4/1/7/2", "60"},
      {"Pacific/Auckland", 1, "9/5/7/2", "4/1/7/2", "60"},
      {"Asia/Shanghai", 0, "", "", ""},
      {"America/Phoenix", 0, "", "", ""},
  };
  for (const Case &c : cases) {
    DstInfo info;
    memset(&info, 0x5a, sizeof info);
    ASSERT_EQ(cfg_get_dst_info_by_timezone(c.zone, &info), 0) << c.zone;
    EXPECT_EQ(info.nType, c.type) << c.zone;
    EXPECT_STREQ(info.szStart, c.start) << c.zone;
    EXPECT_STREQ(info.szEnd, c.end) << c.zone;
    EXPECT_STREQ(info.szOffset, c.offset) << c.zone;
  }
  DstInfo info;
  memset(&info, 0x5a, sizeof info);
  EXPECT_EQ(cfg_get_dst_info_by_timezone("Mars/Olympus_Mons", &info), -1);
  EXPECT_EQ(info.nType, 0);
  EXPECT_STREQ(info.szStart, "");
  EXPECT_EQ(cfg_get_dst_info_by_timezone("Europe/Berli", &info), -1);  // names match whole
  EXPECT_EQ(cfg_get_dst_info_by_timezone(nullptr, &info), -1);
  EXPECT_EQ(cfg_get_dst_info_by_timezone("Europe/Berlin", nullptr), -1);
}

// Every shipped rule is well formed, and a few land on the real dates of 2025.
TEST(CfgZones, ShippedRulesAreWellFormedAndReal) {
  TempRoot root;
  for (const Zone &z : TakeList()) {
    DstInfo info;
    ASSERT_EQ(cfg_get_dst_info_by_timezone(z.name.c_str(), &info), 0) << z.name;
    if (info.nType == 0 && !info.szStart[0]) continue;
    ASSERT_EQ(info.nType, 1) << z.name;
    for (const char *rule : {info.szStart, info.szEnd}) {
      int m, w, d, h;
      char extra;
      ASSERT_EQ(sscanf(rule, "%d/%d/%d/%d%c", &m, &w, &d, &h, &extra), 4) << z.name << " " << rule;
      EXPECT_TRUE(m >= 1 && m <= 12 && w >= 1 && w <= 5 && d >= 1 && d <= 7 && h >= 0 && h <= 23)
          << z.name << " " << rule;
    }
    EXPECT_STREQ(info.szOffset, "60") << z.name;
  }
  struct Real {
    const char *zone;
    int start_month, start_day, end_month, end_day;
  } real[] = {
      {"Europe/Paris", 3, 30, 10, 26},
      {"America/Chicago", 3, 9, 11, 2},
      {"Australia/Melbourne", 10, 5, 4, 6},
      {"Pacific/Auckland", 9, 28, 4, 6},
  };
  for (const Real &r : real) {
    DstInfo info;
    ASSERT_EQ(cfg_get_dst_info_by_timezone(r.zone, &info), 0);
    int month = 0;
    EXPECT_EQ(RuleDay(2025, info.szStart, &month), r.start_day) << r.zone;
    EXPECT_EQ(month, r.start_month) << r.zone;
    EXPECT_EQ(RuleDay(2025, info.szEnd, &month), r.end_day) << r.zone;
    EXPECT_EQ(month, r.end_month) << r.zone;
  }
}

TEST(CfgZones, DeviceDataFileComesFirstAndBadLinesAreSkipped) {
  TempRoot root;
  root.Write("/app/etc/timezones.dat",
             "# test zones\n"
             "\n"
             "Test/First   GMT+1:00\n"
             "Test/Broken  GMT+2:00 1 3/5/7/2\n"
             "Test/BadType GMT+2:00 2 3/5/7/2 10/5/7/3 60\n"
             "Test/" +
                 std::string(70, 'L') +
                 " GMT+3:00\n"
                 "Test/Fixed   GMT-4:00 0 3/25/2 10/28/3 -30\n");
  std::vector<Zone> zones = TakeList();
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[0].name, "Test/First");
  EXPECT_EQ(zones[1].name, "Test/Fixed");
  EXPECT_EQ(zones[1].offset, "GMT-4:00");
  DstInfo info;
  ASSERT_EQ(cfg_get_dst_info_by_timezone("Test/Fixed", &info), 0);
  EXPECT_EQ(info.nType, 0);
  EXPECT_STREQ(info.szStart, "3/25/2");
  EXPECT_STREQ(info.szEnd, "10/28/3");
  EXPECT_STREQ(info.szOffset, "-30");
  EXPECT_EQ(cfg_get_dst_info_by_timezone("Europe/Berlin", &info), -1);

  root.Write("/app/etc/timezones.dat", "# none\n");
  EXPECT_EQ(cfg_get_timezone_list(), nullptr);
}
