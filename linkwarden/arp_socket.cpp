#include "arp_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cstring>
#include <utility>

#include "devctrl.h"

int64_t ArpNowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Opened for no protocol and then bound: a socket that already receives
// would make the bind wait for the kernel to let go of it.
int CArpSocket::Open(const char *ifname, int rcvbuf) {
  Close();
  int index = 0;
  if (!ifname || devctrl_iface_index_get(ifname, &index) != 0) return -1;
  UniqueFd sock(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
  if (!sock.ok()) return -1;
  if (rcvbuf > 0) setsockopt(sock.get(), SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  sockaddr_ll addr;
  memset(&addr, 0, sizeof addr);
  addr.sll_family = AF_PACKET;
  addr.sll_protocol = htons(ETH_P_ARP);
  addr.sll_ifindex = index;
  if (bind(sock.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) return -1;
  m_sock = std::move(sock);
  m_nIfIndex = index;
  return 0;
}

bool CArpSocket::IsBoundTo(const char *ifname) const {
  int index = 0;
  return m_sock.ok() && ifname && devctrl_iface_index_get(ifname, &index) == 0 &&
         index == m_nIfIndex;
}

int CArpSocket::Send(const unsigned char frame[kArpFrameSize], const unsigned char dest[kMacSize]) {
  if (!m_sock.ok()) return -1;
  sockaddr_ll to;
  memset(&to, 0, sizeof to);
  to.sll_family = AF_PACKET;
  to.sll_protocol = htons(ETH_P_ARP);
  to.sll_ifindex = m_nIfIndex;
  to.sll_halen = kMacSize;
  memcpy(to.sll_addr, dest, kMacSize);
  return static_cast<int>(
      sendto(m_sock.get(), frame, kArpFrameSize, 0, reinterpret_cast<sockaddr *>(&to), sizeof to));
}

// A waiting frame is taken without a poll first: on a busy LAN that halves
// the system calls.
int CArpSocket::Receive(unsigned char *buf, size_t size, int64_t deadlineMs) {
  if (!m_sock.ok()) return kRecvFailed;
  for (;;) {
    sockaddr_ll from;
    socklen_t fromLen = sizeof from;
    ssize_t n = recvfrom(m_sock.get(), buf, size, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from),
                         &fromLen);
    if (n >= 0) {
      if (from.sll_pkttype == PACKET_OUTGOING) continue;
      return static_cast<int>(n);
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return kRecvFailed;
    int64_t left = deadlineMs - ArpNowMs();
    if (left <= 0) return kTimedOut;
    pollfd pfd = {m_sock.get(), POLLIN, 0};
    int ready = poll(&pfd, 1, static_cast<int>(left));
    if (ready < 0) return kWaitFailed;
    if (ready == 0) return kTimedOut;
  }
}

void CArpSocket::Flush() {
  unsigned char frame[kArpFrameSize];
  while (m_sock.ok() && recv(m_sock.get(), frame, sizeof frame, MSG_DONTWAIT) >= 0) {
  }
}

int CArpSocket::Mute(bool mute) {
  if (!m_sock.ok()) return -1;
  if (!mute) {
    int unused = 0;
    int rc = setsockopt(m_sock.get(), SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof unused);
    return rc == 0 || errno == ENOENT ? 0 : -1;
  }
  sock_filter dropAll[] = {BPF_STMT(BPF_RET | BPF_K, 0)};
  sock_fprog program = {1, dropAll};
  return setsockopt(m_sock.get(), SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program);
}
