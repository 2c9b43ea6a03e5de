#include "ipv4_check.h"

#include <cstring>

bool IsDottedIpv4(const char *text) {
  if (!text) return false;
  const char *p = text;
  for (int part = 0; part < 4; part++) {
    if (part > 0 && *p++ != '.') return false;
    if (*p < '0' || *p > '9') return false;
    if (*p == '0' && p[1] >= '0' && p[1] <= '9') return false;
    int value = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
      if (++digits > 3) return false;
      value = value * 10 + (*p - '0');
    }
    if (value > 255) return false;
  }
  return *p == '\0';
}

bool IsInterfaceName(const char *text) {
  if (!text || !text[0] || text[0] == '-') return false;
  if (strcmp(text, ".") == 0 || strcmp(text, "..") == 0) return false;
  size_t n = strnlen(text, 16);
  if (n > 15) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}
