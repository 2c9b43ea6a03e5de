#include "frame_capture.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

UniqueFd BoundPacketSocket(const char *ifname, unsigned short ethertype) {
  UniqueFd sock(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ethertype)));
  if (!sock.ok()) return sock;
  sockaddr_ll addr = {};
  addr.sll_family = AF_PACKET;
  addr.sll_protocol = htons(ethertype);
  addr.sll_ifindex = static_cast<int>(if_nametoindex(ifname));
  if (bind(sock.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) sock.reset();
  return sock;
}

}  // namespace

FrameCapture::FrameCapture(const char *ifname, unsigned short ethertype)
    : sock_(BoundPacketSocket(ifname, ethertype)) {
  int size = 4 << 20;
  if (sock_.ok()) setsockopt(sock_.get(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
}

std::string FrameCapture::Next(int timeout_ms) {
  pollfd pfd = {sock_.get(), POLLIN, 0};
  if (poll(&pfd, 1, timeout_ms) != 1) return "";
  char buf[4096];
  ssize_t n = recv(sock_.get(), buf, sizeof buf, 0);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool SendMarkerFrame(const char *ifname, const std::string &payload, unsigned short ethertype) {
  UniqueFd sock = BoundPacketSocket(ifname, ethertype);
  if (!sock.ok()) return false;
  std::string frame(6, '\xff');
  frame += std::string(6, '\x02');
  frame += static_cast<char>(ethertype >> 8);
  frame += static_cast<char>(ethertype & 0xFF);
  frame += payload;
  return send(sock.get(), frame.data(), frame.size(), 0) == static_cast<ssize_t>(frame.size());
}
