#include "route_table.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <net/route.h>

namespace {

struct Route {
  char iface[32];
  unsigned destination, gateway, flags, mask;
  int metric;
};

// "Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT";
// the addresses are the kernel's network-order words printed in hex.
bool ParseRoute(const char *line, Route *r) {
  int refcnt, use;
  return sscanf(line, "%31s %x %x %x %d %d %d %x", r->iface, &r->destination, &r->gateway,
                &r->flags, &refcnt, &use, &r->metric, &r->mask) == 8;
}

bool IsDefaultVia(const Route &r, const char *ifname) {
  return strcmp(r.iface, ifname) == 0 && r.destination == 0 && r.mask == 0 &&
         (r.flags & RTF_UP) && (r.flags & RTF_GATEWAY);
}

}  // namespace

bool FindDefaultGateway(const char *route_text, const char *ifname, char *out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  if (!route_text || !ifname) return false;
  bool found = false;
  Route best{};
  for (const char *line = route_text; *line;) {
    const char *end = strchr(line, '\n');
    size_t len = end ? static_cast<size_t>(end - line) : strlen(line);
    char text[256];
    if (len < sizeof text) {
      memcpy(text, line, len);
      text[len] = '\0';
      Route r;
      if (ParseRoute(text, &r) && IsDefaultVia(r, ifname) && (!found || r.metric < best.metric)) {
        best = r;
        found = true;
      }
    }
    line += end ? len + 1 : len;
  }
  if (!found) return false;
  in_addr gw;
  gw.s_addr = best.gateway;
  if (!inet_ntop(AF_INET, &gw, out, static_cast<socklen_t>(size))) {
    out[0] = '\0';
    return false;
  }
  return true;
}
