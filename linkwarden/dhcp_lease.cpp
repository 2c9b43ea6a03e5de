// CDhcpHandle::get_ip_callback_ex: puts a lease on the interface and into
// the status keys.
#include <cstring>
#include <memory>
#include <new>

#include "apipa_handle.h"
#include "cfg.h"
#include "config_keys.h"
#include "devctrl.h"
#include "dhcp_handle.h"
#include "file_handle.h"
#include "ipv4_check.h"
#include "net_status_handle.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

const char kFunc[] = "get_ip_callback_ex";
constexpr int kApplyAttempts = 5;

// A trimmed private copy of an engine text; the engine's own stays as it is.
struct LeaseText {
  char text[48] = {0};
  bool given = false;
  explicit LeaseText(const char *src) {
    if (!src) return;
    given = true;
    vz_strcpy_s(text, sizeof text, src);
    vz_strtrim(text);
  }
};

// The texts below reach "/sbin/ifconfig" and "route" command lines: only
// dotted IPv4 addresses pass. An absent or empty mask or gateway builds no
// command and is allowed.
bool LeaseIsSafe(const char *ip, const LeaseText &mask, const LeaseText &gateway) {
  if (!IsDottedIpv4(ip)) {
    vz_log_err("%s, refuse lease, bad address <%s>.", kFunc, ip);
    return false;
  }
  if (mask.text[0] && !IsDottedIpv4(mask.text)) {
    vz_log_err("%s, refuse lease, bad netmask <%s>.", kFunc, mask.text);
    return false;
  }
  if (gateway.text[0] && !IsDottedIpv4(gateway.text)) {
    vz_log_err("%s, refuse lease, bad gateway <%s>.", kFunc, gateway.text);
    return false;
  }
  return true;
}

bool DiffersFromStatus(const char *text, int key) {
  char status[48] = {0};
  cfg_get_string(CONFIG_SECTION_STATUS, key, status, sizeof status, "");
  return strcmp(text, status) != 0;
}

bool LeaseChanged(const char *ip, const LeaseText &gateway, const LeaseText &dns) {
  if (DiffersFromStatus(ip, STATUS_KEY_IP)) return true;
  if (gateway.given && DiffersFromStatus(gateway.text, STATUS_KEY_GATEWAY)) return true;
  return dns.given && DiffersFromStatus(dns.text, STATUS_KEY_DNS1);
}

struct LeaseCommands {
  char address[256] = {0};
  char netmask[256] = {0};
  char gateway[256] = {0};
};

void BuildCommands(const char *ip, const LeaseText &mask, const LeaseText &gateway,
                   LeaseCommands *cmds) {
  char ifname[16] = {0};
  CFileHandle::Instance()->GetIfName(ifname, sizeof ifname);
  CFileHandle::ComposeAddressCommand(ifname, ip, cmds->address, sizeof cmds->address);
  if (mask.text[0]) {
    CFileHandle::ComposeNetmaskCommand(ifname, mask.text, cmds->netmask, sizeof cmds->netmask);
  }
  if (gateway.text[0]) {
    CFileHandle::ComposeDefaultRouteCommand(gateway.text, cmds->gateway, sizeof cmds->gateway);
  }
}

bool InterfaceShows(const char *ip) {
  char ifname[16] = {0};
  CFileHandle::Instance()->GetIfName(ifname, sizeof ifname);
  char current[48] = {0};
  devctrl_local_ipaddr_get(current, ifname, 16);
  return strcmp(current, ip) == 0;
}

void ApplyLease(const char *ip, const LeaseCommands &cmds) {
  for (int attempt = 0; attempt < kApplyAttempts; ++attempt) {
    if (InterfaceShows(ip) || !cmds.address[0]) return;
    vz_system_ex(cmds.address, 5, 2);
    vz_log_debug("%s, Run set ip command: %s", kFunc, cmds.address);
    if (cmds.netmask[0]) {
      vz_system_ex(cmds.netmask, 5, 2);
      vz_log_debug("%s, Run set mask command: %s", kFunc, cmds.netmask);
    }
    if (cmds.gateway[0]) {
      vz_system_ex(cmds.gateway, 5, 2);
      vz_log_debug("%s, Run set gateway command: %s", kFunc, cmds.gateway);
    }
  }
}

}  // namespace

void CDhcpHandle::get_ip_callback_ex(const char *ip, const char *mask, const char *gateway,
                                     const char *dns) {
  if (!ip) {
    vz_log_debug("get_ip_callback_ex, ip is NULL, exit.");
    return;
  }
  char address[48] = {0};
  vz_strcpy_s(address, sizeof address, ip);
  if (strcmp(address, "0.0.0.0") == 0) {
    vz_log_debug("get_ip_callback_ex, ip is 0.0.0.0, exit.");
    return;
  }
  if (cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_TYPE, 0) == STATIC_IP) {
    vz_log_info("[%s:%d] not update dhcp if nLanType is STATIC_IP \n", kFunc, 88);
    return;
  }
  LeaseText mask_text(mask);
  LeaseText gateway_text(gateway);
  LeaseText dns_text(dns);
  if (!LeaseIsSafe(address, mask_text, gateway_text)) return;

  if (cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 0) != 1) {
    CApipaHandle::Instance()->StopApipa();
  }
  vz_log_debug("%s, IP: %s", kFunc, address);

  // The commands are kept off the stack of the thread that hears the lease.
  std::unique_ptr<LeaseCommands> cmds(new (std::nothrow) LeaseCommands);
  if (!cmds) return;
  BuildCommands(address, mask_text, gateway_text, cmds.get());
  if (!LeaseChanged(address, gateway_text, dns_text)) {
    vz_log_debug("Current IP and gateway and dns is not change, exit.");
    return;
  }
  if (CNetStatusHandle::Instance()->IsNetworkOn() == CNetStatusHandle::kLinkDown) {
    vz_log_debug("get_ip_callback, Current network is off, exit.");
    return;
  }
  ApplyLease(address, *cmds);
  CFileHandle::Instance()->SetLocalIp(address);
  CFileHandle::Instance()->SetStatus(NETWORK_STATE_UP);
}
