#include "zone_table.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "device_root.h"
#include "file_util.h"

#ifndef CFG_TIMEZONE_DATA
#define CFG_TIMEZONE_DATA "/app/etc/timezones.dat"
#endif

namespace cfg {

namespace {

// Copies text into a 64-byte field; false when it does not fit.
bool CopyField(const std::string &text, char (&field)[64]) {
  if (text.size() >= sizeof field) return false;
  snprintf(field, sizeof field, "%s", text.c_str());
  return true;
}

}  // namespace

bool ParseZoneLine(const std::string &line, ZoneRecord *out) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  if (fields.empty() || fields[0][0] == '#') return false;
  if (fields.size() != 2 && fields.size() != 6) return false;

  ZoneRecord z;
  memset(&z.dst, 0, sizeof z.dst);
  z.name = fields[0];
  z.offset = fields[1];
  char probe[64];
  if (!CopyField(z.name, probe) || !CopyField(z.offset, probe)) return false;
  if (fields.size() == 6) {
    if (fields[2] != "0" && fields[2] != "1") return false;
    z.dst.nType = fields[2] == "1" ? 1 : 0;
    if (!CopyField(fields[3], z.dst.szStart) || !CopyField(fields[4], z.dst.szEnd) ||
        !CopyField(fields[5], z.dst.szOffset)) {
      return false;
    }
  }
  *out = z;
  return true;
}

std::vector<ZoneRecord> LoadZoneTable() {
  std::string text;
  if (!ReadFile(DevicePath("/app/etc/timezones.dat"), &text) &&
      !ReadFile(CFG_TIMEZONE_DATA, &text)) {
    return {};
  }
  std::vector<ZoneRecord> zones;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    ZoneRecord z;
    if (ParseZoneLine(line, &z)) zones.push_back(z);
  }
  return zones;
}

}  // namespace cfg
