#include "ipv4_text.h"

#include <arpa/inet.h>
#include <cstdio>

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
