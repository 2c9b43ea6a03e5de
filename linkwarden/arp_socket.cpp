#include "arp_socket.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <sys/socket.h>

#include <cstring>

// Opened for no protocol and then bound: a socket that already receives
// would make the bind wait for the kernel to let go of it.
UniqueFd OpenArpSocket(int ifindex) {
  UniqueFd sock(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
  if (!sock.ok()) return sock;
  sockaddr_ll addr;
  memset(&addr, 0, sizeof addr);
  addr.sll_family = AF_PACKET;
  addr.sll_protocol = htons(ETH_P_ARP);
  addr.sll_ifindex = ifindex;
  if (bind(sock.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) sock.reset();
  return sock;
}
