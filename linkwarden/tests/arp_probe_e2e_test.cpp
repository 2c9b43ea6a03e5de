// The ARP probe against a real peer: its kernel answers for the addresses it
// holds, and a listener records the probe's frame byte for byte.
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "arp_lan.h"
#include "arp_probe.h"
#include "file_handle.h"
#include "require.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

const EthFrame kBroadcast(6, 0xff);
const EthFrame kNoMac(6, 0);

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class ArpProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "namespaces need root";
    vz_log_reset_level(7);
  }
  // Runs body on the LAN in a sandbox of its own.
  void RunOnLan(const std::function<std::string(ArpLan &)> &body) {
    EXPECT_EQ(RunOnArpLan(root_.Host("/lab"), body), "") << root_.Read("/var/log/messages");
  }
  // The one probe frame the peer saw.
  static std::string OnlyFrame(ArpLan &lan, const EthFrame &expected) {
    // An answer can come back before the peer's listener noted the request.
    WaitFor([&] { return !lan.DeviceFrames().empty(); }, 1000);
    usleep(100000);
    std::vector<EthFrame> frames = lan.DeviceFrames();
    REQUIRE(frames.size() == 1, std::to_string(frames.size()) + " frames");
    REQUIRE(frames[0] == expected, "frame " + ::testing::PrintToString(frames[0]));
    return "";
  }

  TempRoot root_;
};

TEST_F(ArpProbeTest, FreeAddressAfterTheWindowWithTheOwnAddressAsSender) {
  RunOnLan([](ArpLan &lan) -> std::string {
    REQUIRE(RunProgram({"ip", "addr", "add", "10.77.0.20/24", "dev", "br0"}) == 0, "address");
    auto start = std::chrono::steady_clock::now();
    REQUIRE(IsIpFree("10.77.0.99", "br0") == 1, "10.77.0.99 is free");
    double took = Seconds(start);
    REQUIRE(took > 1.9 && took < 2.6, "window " + std::to_string(took));
    return OnlyFrame(
        lan, ArpFrame(1, kBroadcast, MacBytes(kDeviceMac), "10.77.0.20", kNoMac, "10.77.0.99"));
  });
}

TEST_F(ArpProbeTest, HeldAddressIsAnsweredAtOnceAlsoWithoutAnOwnAddress) {
  // No address, and the "0.0.0.1" of a cleared interface: both probe as 0.0.0.0.
  for (const char *own : {"", "0.0.0.1/8"}) {
    SCOPED_TRACE(own);
    RunOnLan([own](ArpLan &lan) -> std::string {
      if (own[0]) REQUIRE(RunProgram({"ip", "addr", "add", own, "dev", "br0"}) == 0, "address");
      auto start = std::chrono::steady_clock::now();
      REQUIRE(IsIpFree(kPeerIp, nullptr) == 0, "the peer's address is in use");
      REQUIRE(Seconds(start) < 0.5, "answer waited " + std::to_string(Seconds(start)));
      return OnlyFrame(lan,
                       ArpFrame(1, kBroadcast, MacBytes(kDeviceMac), "0.0.0.0", kNoMac, kPeerIp));
    });
  }
}

TEST_F(ArpProbeTest, FramesThatShowNoOtherHostWithTheAddressAreIgnored) {
  RunOnLan([](ArpLan &lan) -> std::string {
    EthFrame device = MacBytes(kDeviceMac);
    EthFrame peer(lan.peer_mac(), lan.peer_mac() + 6);
    lan.OnDeviceFrame([&lan, device, peer](const EthFrame &) {
      // A reply from another address, a question for the address from
      // another one, the address in a frame of the device's own MAC, and an
      // operation that is no claim.
      lan.SendFromPeer(ArpFrame(2, device, peer, "10.77.0.78", device, "0.0.0.0"));
      lan.SendFromPeer(ArpFrame(1, kBroadcast, peer, "10.77.0.78", kNoMac, "10.77.0.77"));
      lan.SendFromPeer(ArpFrame(1, kBroadcast, device, "10.77.0.77", kNoMac, "10.77.0.77"));
      lan.SendFromPeer(ArpFrame(3, device, peer, "10.77.0.77", device, "10.77.0.77"));
    });
    REQUIRE(IsIpFree("10.77.0.77", "br0") == 1, "10.77.0.77 counted as held");
    lan.OnDeviceFrame(nullptr);
    return "";
  });
}

TEST_F(ArpProbeTest, FramesFromBeforeTheWindowDoNotCount) {
  RunOnLan([](ArpLan &lan) -> std::string {
    REQUIRE(IsIpFree("10.77.0.99", "br0") == 1, "first probe");
    // The socket stays open between probes; what reached it then is old.
    EthFrame peer(lan.peer_mac(), lan.peer_mac() + 6);
    REQUIRE(lan.SendFromPeer(ArpFrame(1, kBroadcast, peer, "10.77.0.77", kNoMac, "10.77.0.77")),
            "announcement");
    usleep(200000);
    REQUIRE(IsIpFree("10.77.0.77", "br0") == 1, "an announcement before the probe counted");
    return "";
  });
}

// Sends frame out of ifname every 50 ms until stopped.
class Repeater {
 public:
  Repeater(const char *ifname, const EthFrame &frame) {
    sock_.reset(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_ifindex = static_cast<int>(if_nametoindex(ifname));
    to.sll_halen = 6;
    memcpy(to.sll_addr, frame.data(), 6);
    thread_ = std::thread([this, to, frame] {
      while (!stop_) {
        if (sendto(sock_.get(), frame.data(), frame.size(), 0,
                   reinterpret_cast<const sockaddr *>(&to), sizeof to) > 0) {
          ++sent_;
        }
        usleep(50000);
      }
    });
  }
  ~Repeater() {
    stop_ = true;
    thread_.join();
  }
  int sent() const { return sent_.load(); }

 private:
  UniqueFd sock_;
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::thread thread_;
};

TEST_F(ArpProbeTest, AnswerArrivingOnAnotherInterfaceIsIgnored) {
  RunOnLan([](ArpLan &) -> std::string {
    REQUIRE(
        RunProgram({"ip", "link", "add", "side0", "type", "veth", "peer", "name", "side1"}) == 0 &&
            RunProgram({"ip", "link", "set", "side0", "up"}) == 0 &&
            RunProgram({"ip", "link", "set", "side1", "up"}) == 0,
        "side veth");
    usleep(300000);
    EthFrame device = MacBytes(kDeviceMac);
    EthFrame holder = MacBytes("02:00:00:00:00:77");
    // A perfect answer for br0's probe, but it reaches side0.
    Repeater answers("side1", ArpFrame(2, device, holder, "10.77.0.77", device, "0.0.0.0"));
    REQUIRE(IsIpFree("10.77.0.77", "br0") == 1, "an answer on side0 counted");
    REQUIRE(answers.sent() > 10, "answers sent " + std::to_string(answers.sent()));
    return "";
  });
}

TEST_F(ArpProbeTest, TwoProbesAtOnceEachSendTheirOwnInterfacesMac) {
  RunOnLan([](ArpLan &lan) -> std::string {
    REQUIRE(RunProgram({"ip", "link", "add", "side0", "address", "02:00:00:00:00:55", "type",
                        "veth", "peer", "name", "side1"}) == 0 &&
                RunProgram({"ip", "link", "set", "side0", "up"}) == 0 &&
                RunProgram({"ip", "link", "set", "side1", "up"}) == 0,
            "side veth");
    usleep(300000);
    CFileHandle::Instance();  // made before the threads, as the daemon's main does
    int side = -1;
    std::thread other([&side] { side = IsIpFree("10.88.0.9", "side0"); });
    int bridge = IsIpFree("10.77.0.77", "br0");
    other.join();
    REQUIRE(bridge == 1 && side == 1, "results");
    return OnlyFrame(
        lan, ArpFrame(1, kBroadcast, MacBytes(kDeviceMac), "0.0.0.0", kNoMac, "10.77.0.77"));
  });
}

TEST_F(ArpProbeTest, UnreadableInterfaceCountsAsFreeWithoutAFrame) {
  RunOnLan([this](ArpLan &lan) -> std::string {
    REQUIRE(IsIpFree(kPeerIp, "nosuch0") == 1, "missing interface");
    REQUIRE(root_.Read("/var/log/messages").find("read_interface false!") != std::string::npos,
            "no log line");
    REQUIRE(IsIpFree(nullptr, "br0") == 0, "null address");
    usleep(200000);
    REQUIRE(lan.DeviceFrames().empty(), "a frame went out");
    return "";
  });
}

}  // namespace
