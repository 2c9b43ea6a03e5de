// The probes' packet sockets, one per interface, kept open from one probe to
// the next and reopened when the interface is made anew: closing a packet
// socket waits for the kernel, and the probing threads must not.
#ifndef LINKWARDEN_ARP_PROBE_SOCKET_H
#define LINKWARDEN_ARP_PROBE_SOCKET_H

#include <mutex>

#include "arp_socket.h"

// The socket of one interface, held by one probe at a time.
class CArpProbeSocket {
 public:
  // Waits while another probe holds the interface's socket.
  explicit CArpProbeSocket(const char *ifname);
  ~CArpProbeSocket();
  CArpProbeSocket(const CArpProbeSocket &) = delete;
  CArpProbeSocket &operator=(const CArpProbeSocket &) = delete;

  // Open, bound to ifname and emptied of what arrived before the probe;
  // null when it cannot be opened.
  CArpSocket *Get() { return m_pSocket; }

 private:
  std::unique_lock<std::mutex> m_lock;
  CArpSocket *m_pSocket = nullptr;
};

#endif
