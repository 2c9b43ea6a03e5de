#include "arp_lan.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstring>
#include <future>

namespace {

EthFrame Ipv4Bytes(const std::string &text) {
  in_addr addr{};
  inet_pton(AF_INET, text.c_str(), &addr);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(&addr.s_addr);
  return EthFrame(p, p + 4);
}

}  // namespace

std::string RunOnArpLan(const std::string &dir, const std::function<std::string(ArpLan &)> &body) {
  return RunInSandbox([&]() -> std::string {
    ArpLan lan(dir);
    std::string made = lan.Setup();
    return made.empty() ? body(lan) : made;
  });
}

EthFrame MacBytes(const std::string &text) {
  unsigned v[6] = {0};
  sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  return EthFrame(v, v + 6);
}

EthFrame ArpFrame(int op, const EthFrame &eth_dest, const EthFrame &sender_mac, const std::string &sender_ip,
               const EthFrame &target_mac, const std::string &target_ip) {
  EthFrame f(60, 0);
  std::copy(eth_dest.begin(), eth_dest.end(), f.begin());
  std::copy(sender_mac.begin(), sender_mac.end(), f.begin() + 6);
  const unsigned char head[] = {0x08, 0x06, 0, 1, 0x08, 0, 6, 4, 0, static_cast<unsigned char>(op)};
  std::copy(head, head + sizeof head, f.begin() + 12);
  std::copy(sender_mac.begin(), sender_mac.end(), f.begin() + 22);
  EthFrame sip = Ipv4Bytes(sender_ip), tip = Ipv4Bytes(target_ip);
  std::copy(sip.begin(), sip.end(), f.begin() + 28);
  std::copy(target_mac.begin(), target_mac.end(), f.begin() + 32);
  std::copy(tip.begin(), tip.end(), f.begin() + 38);
  return f;
}

ArpLan::~ArpLan() {
  stop_ = true;
  if (listener_.joinable()) listener_.join();
}

std::string ArpLan::Setup() {
  std::string failure = lab_.Setup();
  if (!failure.empty()) return failure;
  const std::vector<std::vector<std::string>> bridge = {
      {"ip", "link", "add", "br0", "type", "bridge"},
      {"ip", "link", "set", "br0", "address", kDeviceMac},
      {"ip", "link", "set", "eth0", "master", "br0"},
      {"ip", "link", "set", "br0", "up"}};
  for (const auto &argv : bridge) {
    if (RunProgram(argv) != 0) return "bridge set-up: " + argv[2] + " " + argv[3];
  }
  // The listener's thread alone enters the peer namespace.
  std::promise<std::string> ready;
  listener_ = std::thread([this, &ready] {
    if (setns(lab_.peer_ns(), CLONE_NEWNET) != 0) return ready.set_value("setns failed");
    sock_.reset(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ARP)));
    peer_index_ = static_cast<int>(if_nametoindex("lanpeer"));
    ifreq ifr{};
    strncpy(ifr.ifr_name, "lanpeer", IFNAMSIZ - 1);
    if (!sock_.ok() || peer_index_ == 0 || ioctl(sock_.get(), SIOCGIFHWADDR, &ifr) != 0) {
      return ready.set_value("peer listener not made");
    }
    memcpy(peer_mac_, ifr.ifr_hwaddr.sa_data, 6);
    sockaddr_ll addr{};
    addr.sll_family = AF_PACKET;
    addr.sll_protocol = htons(ETH_P_ARP);
    addr.sll_ifindex = peer_index_;
    if (bind(sock_.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
      return ready.set_value("peer listener not bound");
    }
    ready.set_value("");
    Listen();
  });
  failure = ready.get_future().get();
  // Both ends up: give the bridge a moment to forward.
  return failure.empty() && RunProgram({"sleep", "0.3"}) != 0 ? "sleep failed" : failure;
}

void ArpLan::Listen() {
  EthFrame device = MacBytes(kDeviceMac);
  while (!stop_) {
    pollfd pfd = {sock_.get(), POLLIN, 0};
    if (poll(&pfd, 1, 50) <= 0) continue;
    unsigned char buf[1600];
    ssize_t n = recv(sock_.get(), buf, sizeof buf, MSG_DONTWAIT);
    if (n < 14) continue;
    seen_++;
    if (!std::equal(device.begin(), device.end(), buf + 6)) continue;
    EthFrame frame(buf, buf + n);
    std::function<void(const EthFrame &)> handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      frames_.push_back(frame);
      handler = handler_;
    }
    if (handler) handler(frame);
  }
}

std::vector<EthFrame> ArpLan::DeviceFrames() {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

void ArpLan::ClearFrames() {
  std::lock_guard<std::mutex> lock(mutex_);
  frames_.clear();
}

void ArpLan::OnDeviceFrame(std::function<void(const EthFrame &)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

bool ArpLan::SendFromPeer(const EthFrame &frame) {
  sockaddr_ll to{};
  to.sll_family = AF_PACKET;
  to.sll_ifindex = peer_index_;
  to.sll_halen = 6;
  memcpy(to.sll_addr, frame.data(), 6);
  return sendto(sock_.get(), frame.data(), frame.size(), 0, reinterpret_cast<sockaddr *>(&to),
                sizeof to) == static_cast<ssize_t>(frame.size());
}
