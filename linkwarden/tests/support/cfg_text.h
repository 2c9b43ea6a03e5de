// Reading configuration and status values back in the daemon's tests.
#ifndef LINKWARDEN_TESTS_SUPPORT_CFG_TEXT_H
#define LINKWARDEN_TESTS_SUPPORT_CFG_TEXT_H

#include <string>

#include "cfg.h"

// The stored text of a key, or "<unset>" when it holds none.
inline std::string CfgText(int section, int key) {
  char buf[512] = {0};
  if (cfg_get_string(section, key, buf, sizeof buf, "") != 0) return "<unset>";
  return buf;
}

inline std::string StatusText(int key) { return CfgText(CONFIG_SECTION_STATUS, key); }

#endif
