#include "ifname_check.h"

#include <cstring>

#include "dhcp_engine.h"

bool ReadIfname(const char *name, int size, std::string *out) {
  if (!name || size <= 0) return false;
  size_t len = strnlen(name, static_cast<size_t>(size));
  if (len == 0 || len == static_cast<size_t>(size) || len >= DHCP_IFNAME_SIZE) return false;
  if (name[0] == '-' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
  for (size_t i = 0; i < len; i++) {
    char c = name[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  out->assign(name, len);
  return true;
}
