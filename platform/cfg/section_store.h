// The store's sections on disk.
//
// Each section lives in two files under the device root:
//   /tmp/cfg/<section>          current values, what every read sees
//                               (RAM disk on the device: gone at restart)
//   /config/etc/<section>.conf  saved values, read while the first is absent
// A set rewrites the current file (seeded from the saved one), a save copies
// it to the saved one. Both are replaced atomically under an flock on
// /tmp/cfg/<section>.lock. The status section has no saved file.
#ifndef PLATFORM_CFG_SECTION_STORE_H
#define PLATFORM_CFG_SECTION_STORE_H

#include <string>

namespace cfg {

constexpr int kStatusSection = 29;

// True with *value when the key holds a value.
bool StoreGet(int section, int key, std::string *value);
// 0, or -1 when the section could not be read or written.
int StoreSet(int section, int key, const std::string &value);
// 0 (also when nothing is unsaved and for the status section), or -1.
int StoreSave(int section);

}  // namespace cfg

#endif
