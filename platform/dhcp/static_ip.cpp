// static_ip_start: a fixed address, netmask, default gateway and DNS servers
// for an interface, through the command runner and resolv.conf.
#include <arpa/inet.h>
#include <string>
#include <vector>

#include "command_runner.h"
#include "device_root.h"
#include "dhcp_engine.h"
#include "ifname_check.h"
#include "ipv4_text.h"
#include "net_ops.h"
#include "resolv_writer.h"

namespace {

constexpr int kCommandTimeoutMs = 5000;
constexpr int kCommandRetries = 1;
constexpr int kMaxOldDefaultRoutes = 8;
constexpr size_t kAddressSize = 16;
constexpr size_t kLineSize = 256;

struct Address {
  bool given = false;
  char text[kAddressSize] = {};
};

// INADDR_NONE (an empty or malformed text for inet_addr) and 0 mean "none".
Address Optional(uint32_t value) {
  Address address;
  if (value != INADDR_NONE && value != 0) {
    address.given = FormatIpv4(value, address.text, sizeof address.text);
  }
  return address;
}

// Runs a composed line; -1 for a refused one.
int Run(NetOpResult composed, const char *line) {
  return composed == kNetOk ? cmd_run(line, kCommandTimeoutMs, kCommandRetries) : -1;
}

// Default routes left on the interface (e.g. by an earlier lease) go first,
// so that the new gateway is the only one.
bool SetDefaultRoute(const std::string &ifname, const char *gateway) {
  char line[kLineSize];
  for (int i = 0; i < kMaxOldDefaultRoutes; i++) {
    if (Run(NetDeleteDefaultRoute(ifname.c_str(), line, sizeof line), line) != 0) break;
  }
  return Run(NetAddDefaultRoute(gateway, ifname.c_str(), line, sizeof line), line) == 0;
}

bool SetDns(const Address &dns1, const Address &dns2) {
  std::vector<std::string> servers;
  if (dns1.given) servers.push_back(dns1.text);
  if (dns2.given) servers.push_back(dns2.text);
  return WriteResolvConf(DevicePath("/etc/resolv.conf"), servers);
}

}  // namespace

extern "C" int static_ip_start(const char *ifname, int size, uint32_t ip, uint32_t mask,
                               uint32_t gateway, uint32_t dns1, uint32_t dns2, int flags) {
  std::string name;
  Address address = Optional(ip);
  Address netmask = Optional(mask);
  if (flags != 0 || !ReadIfname(ifname, size, &name) || !address.given || !netmask.given ||
      !IsContiguousMask(mask)) {
    return -1;
  }
  char line[kLineSize];
  if (Run(NetSetAddressWithMaskUp(name.c_str(), address.text, netmask.text, line, sizeof line),
          line) != 0) {
    return -1;
  }
  Address route = Optional(gateway);
  if (route.given && !SetDefaultRoute(name, route.text)) return -1;
  return SetDns(Optional(dns1), Optional(dns2)) ? 1 : -1;
}
