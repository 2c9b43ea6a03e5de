// The zone list shipped with the store (timezones.dat).
//
// Looked for at /app/etc/timezones.dat under the device root first, then at
// the path compiled in as CFG_TIMEZONE_DATA (the source tree's copy).
// Lines: "name offset" for zones without daylight saving, or
// "name offset type start end minutes"; "#" starts a comment line.
#ifndef PLATFORM_CFG_ZONE_TABLE_H
#define PLATFORM_CFG_ZONE_TABLE_H

#include <string>
#include <vector>

#include "cfg.h"

namespace cfg {

struct ZoneRecord {
  std::string name;
  std::string offset;  // "GMT+8:00"
  DstInfo dst;         // all zero without daylight saving
};

// Parses one data line; false for comments, blank and malformed lines.
bool ParseZoneLine(const std::string &line, ZoneRecord *out);

// The zones of the first data file found, in file order (empty when none).
std::vector<ZoneRecord> LoadZoneTable();

}  // namespace cfg

#endif
