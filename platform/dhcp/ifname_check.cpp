#include "ifname_check.h"

#include <cstring>

#include "dhcp_engine.h"
#include "ipv4_check.h"

bool ReadIfname(const char *name, int size, std::string *out) {
  if (!name || size <= 0) return false;
  size_t len = strnlen(name, static_cast<size_t>(size));
  if (len == 0 || len == static_cast<size_t>(size) || len >= DHCP_IFNAME_SIZE) return false;
  if (!IsInterfaceName(name)) return false;
  out->assign(name, len);
  return true;
}
