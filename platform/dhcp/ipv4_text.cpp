#include "ipv4_text.h"

#include <arpa/inet.h>
#include <cstdio>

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

bool FormatIpv4(uint32_t network_order, char *out, size_t size) {
  uint32_t host = ntohl(network_order);
  int n = snprintf(out, size, "%u.%u.%u.%u", (host >> 24) & 0xFF, (host >> 16) & 0xFF,
                   (host >> 8) & 0xFF, host & 0xFF);
  return n > 0 && static_cast<size_t>(n) < size;
}

bool IsContiguousMask(uint32_t network_order) {
  uint32_t host = ntohl(network_order);
  uint32_t inverted = ~host;
  return (inverted & (inverted + 1)) == 0;
}
