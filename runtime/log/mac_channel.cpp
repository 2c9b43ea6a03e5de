// The process's one Ethernet log channel: start, copy of each line, release.
#include <unistd.h>

#include <mutex>
#include <new>
#include <shared_mutex>

#include "log_state.h"
#include "mac_protocol.h"

namespace {

// Loggers share the channel; start and release take it exclusively.
std::shared_mutex g_channelLock;
MacProtocolOps *g_pChannel = nullptr;

MacProtocolOps *CreateChannel() {
  MacProtocolState *state = new (std::nothrow) MacProtocolState();
  MacProtocolOps *ops = state ? new (std::nothrow) MacProtocolOps() : nullptr;
  if (!ops) {
    delete state;
    return nullptr;
  }
  state->iSocket = -1;
  ops->mac_open = mac_open;
  ops->mac_recv = mac_recv;
  ops->mac_send = mac_send;
  ops->pState = state;
  return ops;
}

void SendText(const char *text, int len) {
  std::shared_lock<std::shared_mutex> lock(g_channelLock);
  if (g_pChannel) g_pChannel->mac_send(g_pChannel, text, len);
}

}  // namespace

void mac_channel_copy_line(const char *text, int len) {
  if (len >= 0) SendText(text, len);
}

void mac_channel_release() {
  std::unique_lock<std::shared_mutex> lock(g_channelLock);
  if (!g_pChannel) return;
  MacProtocolState *state = g_pChannel->pState;
  if (state->iOpened) close(state->iSocket);
  delete state;
  delete g_pChannel;
  g_pChannel = nullptr;
}

extern "C" {

int vz_log_mac_protoco_init(int ethertype, const char *mac, const char *ifname) {
  MacProtocolOps *channel;
  {
    std::unique_lock<std::shared_mutex> lock(g_channelLock);
    if (g_pChannel) return 0;
    g_pChannel = CreateChannel();
    channel = g_pChannel;
  }
  if (!channel) {
    // Logged once the lock is free: the lines themselves go through the channel lock.
    vz_log_err("mac protocol mem failed!");
    vz_log_err("mac protocol create failed");
    return -1;
  }
  // Opened outside the exclusive lock so that logging threads carry on meanwhile.
  return channel->mac_open(channel, static_cast<unsigned short>(ethertype & 0xFFFF), mac, ifname);
}

void vz_log_mac_printf(const char *fmt, ...) {
  if (!fmt || !fmt[0]) return;
  va_list args;
  va_start(args, fmt);
  channel_printf(SendText, fmt, args);
  va_end(args);
}

}  // extern "C"
