// A device LAN for the ARP tests, made inside the test's own network
// namespace: br0 over eth0 carrying the device's MAC, a veth to a peer
// namespace whose end "lanpeer" holds 10.77.0.1/24, and in the peer a
// packet-socket listener that records every ARP frame the device sends and
// can send frames of its own.
#ifndef LINKWARDEN_TESTS_SUPPORT_ARP_LAN_H
#define LINKWARDEN_TESTS_SUPPORT_ARP_LAN_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netns_lab.h"
#include "unique_fd.h"

using EthFrame = std::vector<unsigned char>;

constexpr const char *kDeviceMac = "02:00:00:00:00:01";
constexpr const char *kPeerIp = "10.77.0.1";

class ArpLan {
 public:
  explicit ArpLan(const std::string &dir) : lab_(dir, "eth0", "lanpeer") {}
  ~ArpLan();
  ArpLan(const ArpLan &) = delete;
  ArpLan &operator=(const ArpLan &) = delete;

  // The namespaces, the bridge with the device's MAC and the listener.
  std::string Setup();
  // ARP frames that reached the peer from the device's MAC so far.
  std::vector<EthFrame> DeviceFrames();
  void ClearFrames();
  // Called on the listener's thread for each frame from the device.
  void OnDeviceFrame(std::function<void(const EthFrame &)> handler);
  // Sends a raw frame from the peer's end; false on failure.
  bool SendFromPeer(const EthFrame &frame);
  // Runs argv in the peer namespace ("ip", "busybox arping", ...).
  int InPeer(const std::vector<std::string> &argv) { return lab_.RunInPeer(argv); }
  const unsigned char *peer_mac() const { return peer_mac_; }
  // Frames the listener read in all (also the peer's own).
  long frames_seen() const { return seen_.load(); }

 private:
  void Listen();

  DhcpLab lab_;
  UniqueFd sock_;
  int peer_index_ = 0;
  unsigned char peer_mac_[6] = {0};
  std::atomic<bool> stop_{false};
  std::atomic<long> seen_{0};
  std::thread listener_;
  std::mutex mutex_;
  std::vector<EthFrame> frames_;
  std::function<void(const EthFrame &)> handler_;
};

// Runs body inside a sandbox of its own (network, mount and PID namespaces,
// interface commands allowed) with the LAN made; "" or the failure.
std::string RunOnArpLan(const std::string &dir, const std::function<std::string(ArpLan &)> &body);

// Six bytes of "aa:bb:cc:dd:ee:ff".
EthFrame MacBytes(const std::string &text);
// An Ethernet/IPv4 ARP frame of 60 bytes (addresses as dotted texts).
EthFrame ArpFrame(int op, const EthFrame &eth_dest, const EthFrame &sender_mac, const std::string &sender_ip,
               const EthFrame &target_mac, const std::string &target_ip);

#endif
