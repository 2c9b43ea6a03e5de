// Ports, interface addresses, routes and DNS servers of the device.
#include "devctrl.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <net/if.h>
#include <string>

#include "command_runner.h"
#include "device_root.h"
#include "iface_query.h"
#include "ipv4_check.h"
#include "net_ops.h"
#include "resolv_conf.h"
#include "route_table.h"

namespace {

constexpr int kResetTimeoutMs = 5000;

// The port's interface name, or null when the environment names an unusable one.
const char *PortName(const char *env, const char *fallback) {
  const char *name = getenv(env);
  if (!name || !name[0]) return fallback;
  return IsInterfaceName(name) ? name : nullptr;
}

const char *LanPort() { return PortName("DEVCTRL_LAN_PORT", "eth0"); }
const char *PcPort() { return PortName("DEVCTRL_PC_PORT", "eth1"); }

int LinkOf(const char *port, int *link) {
  if (!link) return -1;
  *link = 0;
  int flags = 0;
  if (!port || !IfaceFlags(port, &flags)) return -1;
  *link = (flags & IFF_UP) && (flags & IFF_RUNNING) ? 1 : 0;
  return 0;
}

bool ReadWhole(const char *path, std::string *out) {
  constexpr size_t kChunk = 4096;
  std::unique_ptr<char[]> buf(new (std::nothrow) char[kChunk]);
  if (!buf) return false;
  FILE *f = fopen(path, "re");
  if (!f) return false;
  size_t n;
  while ((n = fread(buf.get(), 1, kChunk, f)) > 0) out->append(buf.get(), n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

int AddressOf(char *buf, const char *ifname, int size, IfaceAddress which) {
  if (!buf || size < 1) return -1;
  return IfaceAddressText(ifname, which, buf, static_cast<size_t>(size)) ? 0 : -1;
}

int Nameserver(char *buf, int index) {
  if (!buf) return -1;
  buf[0] = '\0';
  std::string text;
  if (!ReadWhole(DevicePath("/etc/resolv.conf"), &text)) return -1;
  return FindNameserver(text.c_str(), index, buf, DEVCTRL_DNS_SIZE) ? 0 : -1;
}

}  // namespace

extern "C" {

int devctrl_init(void) { return 0; }

int devctrl_ethernet_lan_link_get(int *link) { return LinkOf(LanPort(), link); }

int devctrl_ethernet_pc_link_get(int *link) { return LinkOf(PcPort(), link); }

int devctrl_ethernet_pc_port_reset(void) {
  const char *port = PcPort();
  if (!port) return -1;
  char down[64], up[64];
  if (NetSetLink(port, false, down, sizeof down) != kNetOk ||
      NetSetLink(port, true, up, sizeof up) != kNetOk) {
    return -1;
  }
  int r_down = cmd_run(down, kResetTimeoutMs, 0);
  int r_up = cmd_run(up, kResetTimeoutMs, 0);  // bring it back even after a failed down
  return r_down == 0 && r_up == 0 ? 0 : -1;
}

int devctrl_local_ipaddr_get(char *buf, const char *ifname, int size) {
  return AddressOf(buf, ifname, size, IfaceAddress::kAddress);
}

int devctrl_subnetmask_get(char *buf, const char *ifname, int size) {
  return AddressOf(buf, ifname, size, IfaceAddress::kNetmask);
}

int devctrl_iface_index_get(const char *ifname, int *index) {
  return IfaceIndex(ifname, index) ? 0 : -1;
}

int devctrl_iface_ipv4_get(const char *ifname, uint32_t *addr) {
  return IfaceIpv4(ifname, addr) ? 0 : -1;
}

int devctrl_iface_hwaddr_get(const char *ifname, unsigned char mac[6]) {
  return IfaceHwAddr(ifname, mac) ? 0 : -1;
}

int devctrl_gateway_get(char *buf, int size, const char *ifname) {
  if (!buf || size < 1) return -1;
  buf[0] = '\0';
  // The routes of our own network namespace (the seam keeps /proc/self real).
  std::string routes;
  if (!ReadWhole(DevicePath("/proc/self/net/route"), &routes)) return -1;
  return FindDefaultGateway(routes.c_str(), ifname, buf, static_cast<size_t>(size)) ? 0 : -1;
}

int devctrl_dns1_get(char *buf, const char *ifname) {
  (void)ifname;
  return Nameserver(buf, 0);
}

int devctrl_dns2_get(char *buf, const char *ifname) {
  (void)ifname;
  return Nameserver(buf, 1);
}

}  // extern "C"
