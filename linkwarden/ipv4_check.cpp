// Checks on address texts that reach shell command lines.
#include "ipv4_check.h"

#include <arpa/inet.h>

#include <cstring>

bool IsDottedIpv4(const char *text) {
  if (!text) return false;
  size_t n = strlen(text);
  if (n < 7 || n > 15) return false;
  int dots = 0;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '.') {
      ++dots;
    } else if (text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  struct in_addr addr;
  return dots == 3 && inet_pton(AF_INET, text, &addr) == 1;
}

bool IsSafeIfName(const char *name) {
  if (!name || !name[0] || name[0] == '-') return false;
  size_t n = strlen(name);
  if (n > 15) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}
