#include "iface_query.h"

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "unique_fd.h"

namespace {

bool Request(const char *name, unsigned long request, ifreq *ifr) {
  if (!name || strlen(name) >= IFNAMSIZ) return false;
  memset(ifr, 0, sizeof *ifr);
  memcpy(ifr->ifr_name, name, strlen(name));
  UniqueFd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  return sock.ok() && ioctl(sock.get(), request, ifr) == 0;
}

// SIOCGIFADDR or SIOCGIFNETMASK: both answer in the same place of the request.
bool Ipv4Request(const char *name, unsigned long request, in_addr *out) {
  ifreq ifr;
  if (!Request(name, request, &ifr) || ifr.ifr_addr.sa_family != AF_INET) return false;
  sockaddr_in sin;
  memcpy(&sin, &ifr.ifr_addr, sizeof sin);
  *out = sin.sin_addr;
  return true;
}

}  // namespace

bool IfaceFlags(const char *name, int *flags) {
  ifreq ifr;
  if (!Request(name, SIOCGIFFLAGS, &ifr)) return false;
  *flags = ifr.ifr_flags;
  return true;
}

bool IfaceAddressText(const char *name, IfaceAddress which, char *out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  unsigned long request = which == IfaceAddress::kAddress ? SIOCGIFADDR : SIOCGIFNETMASK;
  in_addr addr;
  if (!Ipv4Request(name, request, &addr)) return false;
  if (!inet_ntop(AF_INET, &addr, out, static_cast<socklen_t>(size))) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool IfaceIndex(const char *name, int *index) {
  ifreq ifr;
  if (!index || !Request(name, SIOCGIFINDEX, &ifr)) return false;
  *index = ifr.ifr_ifindex;
  return true;
}

bool IfaceIpv4(const char *name, uint32_t *addr) {
  in_addr found;
  if (!addr || !Ipv4Request(name, SIOCGIFADDR, &found)) return false;
  *addr = found.s_addr;
  return true;
}

bool IfaceHwAddr(const char *name, unsigned char mac[6]) {
  ifreq ifr;
  if (!mac || !Request(name, SIOCGIFHWADDR, &ifr)) return false;
  memcpy(mac, ifr.ifr_hwaddr.sa_data, 6);
  return true;
}
