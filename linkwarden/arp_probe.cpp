#include "arp_probe.h"

#include <arpa/inet.h>
#include <errno.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cstring>

#include "arp_frame.h"
#include "arp_socket.h"
#include "devctrl.h"
#include "file_handle.h"
#include "unique_fd.h"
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

// The window runs on the monotonic clock: the daemon steps the wall clock.
long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// An address in 0.0.0.0/8 (none yet, or the "0.0.0.1" of a cleared
// interface) is no source a host answers: probe as 0.0.0.0.
uint32_t ProbeSender(uint32_t own) { return (ntohl(own) >> 24) == 0 ? 0 : own; }

bool SendRequest(int fd, int ifindex, const unsigned char frame[kArpFrameSize]) {
  sockaddr_ll to;
  memset(&to, 0, sizeof to);
  to.sll_family = AF_PACKET;
  to.sll_protocol = htons(ETH_P_ARP);
  to.sll_ifindex = ifindex;
  to.sll_halen = kMacSize;
  memset(to.sll_addr, 0xff, kMacSize);
  ssize_t n = sendto(fd, frame, kArpFrameSize, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  return n == static_cast<ssize_t>(kArpFrameSize);
}

// 0 on an answer or a failed wait, else the result so far.
int AwaitAnswer(int fd, uint32_t probed, const unsigned char mac[kMacSize], int result) {
  long deadline = NowMs() + kWindowMs;
  long left = kWindowMs;
  do {
    pollfd pfd = {fd, POLLIN, 0};
    int ready = poll(&pfd, 1, static_cast<int>(left));
    if (ready < 0) {
      vz_log_debug("Error on ARPING request: %s", strerror(errno));
      if (errno != EINTR) result = 0;
    } else if (ready > 0) {
      unsigned char frame[kArpFrameSize] = {0};
      ssize_t n = recv(fd, frame, sizeof frame, 0);
      if (n < 0) {
        result = 0;
      } else if (IsArpAnswer(frame, static_cast<size_t>(n), probed, mac)) {
        vz_log_debug("Valid arp reply receved for this address");
        return 0;
      }
    }
    left = deadline - NowMs();
    vz_log_err("timeout:%d", static_cast<int>(left > 0 ? (left + 999) / 1000 : 0));
  } while (left > 0 && result != 0);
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
  int ifindex = 0;
  if (devctrl_iface_index_get(ifname, &ifindex) != 0) {
    vz_log_err("Could not open raw socket");
    return -1;
  }
  UniqueFd sock = OpenArpSocket(ifindex);
  if (!sock.ok()) {
    vz_log_err("Could not open raw socket");
    return -1;
  }
  int on = 1;
  if (setsockopt(sock.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    vz_log_err("Could not setsocketopt on raw socket");
    return -1;
  }
  unsigned char frame[kArpFrameSize];
  BuildArpRequest(frame, probed, ProbeSender(own), mac);
  int result = SendRequest(sock.get(), ifindex, frame) ? 1 : 0;
  // A request that did not go out proves nothing: it counts as answered.
  if (result != 0) result = AwaitAnswer(sock.get(), probed, mac, result);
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
