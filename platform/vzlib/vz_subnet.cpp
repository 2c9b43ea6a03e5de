// Same-subnet test of the utility library.
#include "vzlib.h"

#include <arpa/inet.h>
#include <cstdint>

namespace {

bool ParseQuad(const char *text, uint32_t *out) {
  in_addr addr;
  if (!text || inet_pton(AF_INET, text, &addr) != 1) return false;
  *out = ntohl(addr.s_addr);
  return true;
}

}  // namespace

extern "C" int vz_is_ip_in_same_network_segment(const char *mask, const char *ip,
                                                const char *gateway) {
  uint32_t m, a, g;
  if (!ParseQuad(mask, &m) || !ParseQuad(ip, &a) || !ParseQuad(gateway, &g)) return 0;
  return (a & m) == (g & m);
}
