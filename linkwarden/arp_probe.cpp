#include "arp_probe.h"

#include <arpa/inet.h>
#include <errno.h>

#include <cstring>

#include "arp_frame.h"
#include "arp_probe_socket.h"
#include "arp_socket.h"
#include "devctrl.h"
#include "file_handle.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

constexpr int kWindowMs = 2000;

// One call's view of the interface; nothing is shared between callers.
struct ArpIfInfo {
  uint32_t nIp = 0;
  int nIfIndex = 0;
  unsigned char byMac[kMacSize] = {0};
};

const unsigned char kBroadcastMac[kMacSize] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// An address in 0.0.0.0/8 (none yet, or the "0.0.0.1" of a cleared
// interface) is no source a host answers: probe as 0.0.0.0.
uint32_t ProbeSender(uint32_t own) { return (ntohl(own) >> 24) == 0 ? 0 : own; }

bool InUse(const unsigned char *frame, size_t len, uint32_t probed,
           const unsigned char mac[kMacSize]) {
  ArpFields fields;
  return ParseArpFrame(frame, len, &fields) && ShowsAddressInUse(fields, probed, mac);
}

// 0 when the address shows itself in use or the wait fails, else the
// result so far. The per-frame line is written once: a busy LAN would
// fill the log with it.
int AwaitAnswer(CArpSocket &sock, uint32_t probed, const unsigned char mac[kMacSize], int result) {
  int64_t deadline = ArpNowMs() + kWindowMs;
  int64_t left = kWindowMs;
  int frames = 0;
  bool logged = false;
  do {
    unsigned char frame[kArpFrameSize] = {0};
    int n = sock.Receive(frame, sizeof frame, deadline);
    if (n > 0) ++frames;
    if (n == CArpSocket::kWaitFailed) {
      vz_log_debug("Error on ARPING request: %s", strerror(errno));
      if (errno != EINTR) result = 0;
    } else if (n == CArpSocket::kRecvFailed) {
      result = 0;
    } else if (n > 0 && InUse(frame, static_cast<size_t>(n), probed, mac)) {
      vz_log_debug("Valid arp reply receved for this address");
      result = 0;
      break;
    }
    left = deadline - ArpNowMs();
    if (!logged) {
      vz_log_err("timeout:%d", static_cast<int>(left > 0 ? (left + 999) / 1000 : 0));
      logged = true;
    }
  } while (left > 0 && result != 0);
  if (frames > 1) vz_log_debug("%d frames in the answer window", frames);
  return result;
}

}  // namespace

int read_interface(const char *ifname, int *ifindex, uint32_t *addr, unsigned char mac[6]) {
  if (!ifindex || !mac) return -1;
  // No address yet is no failure: the probe then goes out from 0.0.0.0.
  if (addr && devctrl_iface_ipv4_get(ifname, addr) != 0) {
    vz_log_err("SIOCGIFADDR failed, is the interface up and configured?: %s", strerror(errno));
    *addr = 0;
  }
  if (devctrl_iface_index_get(ifname, ifindex) != 0) {
    vz_log_err("SIOCGIFINDEX failed!: %s", strerror(errno));
    return -1;
  }
  if (devctrl_iface_hwaddr_get(ifname, mac) != 0) {
    vz_log_err("SIOCGIFHWADDR failed!: %s", strerror(errno));
    return -1;
  }
  return 0;
}

int ArpProbe(uint32_t probed, uint32_t own, const unsigned char mac[6], const char *ifname) {
  CArpProbeSocket held(ifname);
  CArpSocket *sock = held.Get();
  if (!sock) {
    vz_log_err("Could not open raw socket");
    return -1;
  }
  unsigned char frame[kArpFrameSize];
  BuildArpRequest(frame, probed, ProbeSender(own), mac);
  int result = sock->Send(frame, kBroadcastMac) == static_cast<int>(kArpFrameSize) ? 1 : 0;
  // A request that did not go out proves nothing: it counts as answered.
  if (result != 0) result = AwaitAnswer(*sock, probed, mac, result);
  vz_log_debug("%salid arp replies for this address", result != 0 ? "No v" : "V");
  return result;
}

int IsIpFree(const char *ip, const char *ifname) {
  if (!ip) return 0;
  char name[16] = {0};
  CFileHandle::Instance()->GetIfName(name, sizeof name);
  if (ifname) vz_strcpy_s(name, sizeof name, ifname);
  ArpIfInfo info;
  if (read_interface(name, &info.nIfIndex, &info.nIp, info.byMac) != 0) {
    vz_log_err("read_interface false!");
    return 1;
  }
  return ArpProbe(inet_addr(ip), info.nIp, info.byMac, name) != 0 ? 1 : 0;
}
