// CArpSocket: a packet socket for ARP frames, close-on-exec, opened and
// bound once to one interface so that frames of other interfaces never
// reach it. The probe, the conflict watch and its defence all use it.
#ifndef LINKWARDEN_ARP_SOCKET_H
#define LINKWARDEN_ARP_SOCKET_H

#include <stddef.h>

#include "arp_frame.h"
#include "unique_fd.h"

// Milliseconds on the monotonic clock: the daemon steps the wall clock.
int64_t ArpNowMs();

class CArpSocket {
 public:
  // Receive results besides the length of a frame.
  static constexpr int kTimedOut = 0;
  static constexpr int kRecvFailed = -1;
  static constexpr int kWaitFailed = -2;  // errno EINTR: interrupted

  // Bound to the interface that bears ifname now; 0, or -1 (then closed).
  // rcvbuf, when above 0, asks for that receive buffer.
  int Open(const char *ifname, int rcvbuf = 0);
  void Close() { m_sock.reset(); }
  bool IsOpen() const { return m_sock.ok(); }
  // Open and bound to the interface that bears ifname now; an interface
  // made anew under the same name has another index.
  bool IsBoundTo(const char *ifname) const;

  // One frame to the Ethernet address dest; bytes sent, or -1.
  int Send(const unsigned char frame[kArpFrameSize], const unsigned char dest[kMacSize]);
  // The next frame from the LAN into buf (the host's own outgoing frames
  // skipped), waiting until deadlineMs of ArpNowMs: its length, kTimedOut,
  // kRecvFailed or kWaitFailed.
  int Receive(unsigned char *buf, size_t size, int64_t deadlineMs);
  // Drops every frame that waits now.
  void Flush();
  // A muted socket takes no frames at all (the kernel drops them before they
  // are queued): a socket kept between uses holds no memory and no old frames.
  int Mute(bool mute);

 private:
  UniqueFd m_sock;
  int m_nIfIndex = 0;
};

#endif
