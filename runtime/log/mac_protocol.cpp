// The Ethernet log channel's operations on one state record.
#include "mac_protocol.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "unique_fd.h"
#include "vzlog.h"

static_assert(sizeof(MacLogFrame) == MAC_LOG_FRAME_SIZE, "frame layout");

namespace {

// All logging threads share one transmit frame.
std::mutex g_txLock;

constexpr int kLastSearchedIndex = 253;
constexpr int kFallbackIndex = 254;

int FindInterfaceIndex(const char *ifname) {
  char name[IF_NAMESIZE];
  for (int index = 1; index <= kLastSearchedIndex; index++) {
    if (if_indextoname(static_cast<unsigned>(index), name) && strcmp(name, ifname) == 0) {
      return index;
    }
  }
  return kFallbackIndex;
}

bool ParseMac(const char *text, unsigned char out[6]) {
  unsigned int b[6];
  if (sscanf(text, "%02x:%02x:%02x:%02x:%02x:%02x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) < 6) {
    return false;
  }
  for (int i = 0; i < 6; i++) out[i] = static_cast<unsigned char>(b[i]);
  return true;
}

UniqueFd OpenBoundSocket(unsigned short ethertype, int ifindex) {
  UniqueFd sock(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ethertype)));
  if (!sock.ok()) {
    printf("socket failed! error:%d\n", errno);
    fflush(stdout);
    return sock;
  }
  sockaddr_ll addr = {};
  addr.sll_family = AF_PACKET;
  addr.sll_protocol = htons(ethertype);
  addr.sll_ifindex = ifindex;
  if (bind(sock.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) sock.reset();
  return sock;
}

void FillHeader(MacLogFrame &frame, const unsigned char source[6], unsigned short ethertype) {
  memset(frame.aDest, 0xFF, sizeof frame.aDest);
  memcpy(frame.aSource, source, sizeof frame.aSource);
  frame.aType[0] = static_cast<unsigned char>(ethertype >> 8);
  frame.aType[1] = static_cast<unsigned char>(ethertype & 0xFF);
}

}  // namespace

extern "C" {

int mac_open(MacProtocolOps *channel, unsigned short ethertype, const char *mac,
             const char *ifname) {
  if (!channel || !channel->pState || !mac || !ifname) return -1;
  MacProtocolState &state = *channel->pState;
  {
    std::lock_guard<std::mutex> lock(g_txLock);
    if (state.iOpened) return 0;
  }
  int ifindex = FindInterfaceIndex(ifname);
  unsigned char source[6];
  if (!ParseMac(mac, source)) return -1;
  UniqueFd sock = OpenBoundSocket(ethertype, ifindex);
  if (!sock.ok()) return -1;

  std::lock_guard<std::mutex> lock(g_txLock);
  FillHeader(state.stTxFrame, source, ethertype);
  state.usEthertype = ethertype;
  state.iSocket = sock.release();
  state.iOpened = 1;
  return 0;
}

int mac_send(MacProtocolOps *channel, const void *data, int len) {
  if (!channel || !channel->pState || !data || len < 0) return -1;
  MacProtocolState &state = *channel->pState;
  std::lock_guard<std::mutex> lock(g_txLock);
  if (!state.iOpened) return -1;
  int n = len > MAC_LOG_PAYLOAD_MAX ? MAC_LOG_PAYLOAD_MAX : len;
  memcpy(state.stTxFrame.aPayload, data, static_cast<size_t>(n));
  return static_cast<int>(
      send(state.iSocket, &state.stTxFrame, static_cast<size_t>(MAC_LOG_HEADER_SIZE + n), 0));
}

int mac_recv(MacProtocolOps *channel, void *buf, int size) {
  if (!channel || !channel->pState || !buf) return -1;
  MacProtocolState &state = *channel->pState;
  if (size < 0) return -1;
  size_t want = size > MAC_LOG_FRAME_SIZE ? MAC_LOG_FRAME_SIZE : static_cast<size_t>(size);
  int got = static_cast<int>(recv(state.iSocket, &state.stRxFrame, want, 0));
  if (got <= 0) return got;
  int payload = got > MAC_LOG_HEADER_SIZE ? got - MAC_LOG_HEADER_SIZE : 0;
  memcpy(buf, state.stRxFrame.aPayload, static_cast<size_t>(payload));
  return payload;
}

}  // extern "C"
