#include "arp_probe_socket.h"

#include <cstring>

#include "vzlib.h"

namespace {

// The interfaces a device probes on: the bridge, its VLAN, Wi-Fi.
constexpr int kSlots = 4;

struct Slot {
  char szIfName[16] = {0};
  std::mutex mutex;
  CArpSocket socket;
};

std::mutex g_slotsMutex;
Slot g_slots[kSlots];
int g_nextReused = 0;

Slot &SlotFor(const char *ifname) {
  std::lock_guard<std::mutex> lock(g_slotsMutex);
  for (Slot &slot : g_slots) {
    if (strncmp(slot.szIfName, ifname, sizeof slot.szIfName) == 0) return slot;
  }
  for (Slot &slot : g_slots) {
    if (!slot.szIfName[0]) {
      vz_strcpy_s(slot.szIfName, sizeof slot.szIfName, ifname);
      return slot;
    }
  }
  // More interfaces than slots: one is taken over (its socket reopened).
  Slot &slot = g_slots[g_nextReused];
  g_nextReused = (g_nextReused + 1) % kSlots;
  std::lock_guard<std::mutex> held(slot.mutex);
  slot.socket.Close();
  vz_strcpy_s(slot.szIfName, sizeof slot.szIfName, ifname);
  return slot;
}

}  // namespace

CArpProbeSocket::CArpProbeSocket(const char *ifname) {
  if (!ifname || !ifname[0]) return;
  Slot &slot = SlotFor(ifname);
  m_lock = std::unique_lock<std::mutex>(slot.mutex);
  // Another probe may have taken the slot over for its interface meanwhile.
  if (strncmp(slot.szIfName, ifname, sizeof slot.szIfName) != 0) return;
  if (!slot.socket.IsBoundTo(ifname) && slot.socket.Open(ifname) != 0) return;
  if (slot.socket.Mute(false) != 0) return;
  slot.socket.Flush();
  m_pSocket = &slot.socket;
}

// Between probes the socket takes nothing; one that cannot be muted is
// closed rather than left to fill with the LAN's frames.
CArpProbeSocket::~CArpProbeSocket() {
  if (m_pSocket && m_pSocket->Mute(true) != 0) m_pSocket->Close();
}
