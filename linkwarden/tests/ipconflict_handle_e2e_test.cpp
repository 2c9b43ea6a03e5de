// The IP-conflict watch on a real LAN: the peer claims the device's address
// with BusyBox arping from an address it really holds, and the listener
// records the defence frames byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "arp_lan_check.h"
#include "cfg.h"
#include "cfg_text.h"
#include "config_keys.h"
#include "ipconflict_handle.h"
#include "require.h"
#include "status_listener.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

constexpr const char *kOwnIp = "10.77.0.20";

std::string Describe(const std::vector<int> &states) { return ::testing::PrintToString(states); }

class IpConflictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vz_log_reset_level(7);
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, kOwnIp);
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_MAC, kDeviceMac);
  }
  // body runs with the watch started on br0 (which holds kOwnIp); after
  // before, when given.
  void RunWatch(const ArpLanBody &body, const std::function<std::string()> &before = nullptr) {
    CheckWatchOnArpLan(root_, kOwnIp, body, before);
  }

  TempRoot root_;
};

// The peer takes the address and announces it as BusyBox arping does.
int Claim(ArpLan &lan, const char *flag = "-U") {
  lan.InPeer({"ip", "addr", "add", std::string(kOwnIp) + "/32", "dev", "lanpeer"});
  return lan.InPeer({"busybox", "arping", flag, "-c", "1", "-s", kOwnIp, "-I", "lanpeer", kOwnIp});
}

// The defence against the peer's request: a reply to the peer alone.
EthFrame DefenceReply(ArpLan &lan) {
  EthFrame peer(lan.peer_mac(), lan.peer_mac() + 6);
  return ArpFrame(2, peer, MacBytes(kDeviceMac), kOwnIp, peer, kOwnIp);
}

TEST_F(IpConflictTest, ClaimIsReportedAndDefendedOncePerTenSecondsUntilItIsGone) {
  RunWatch([](ArpLan &lan, StatusListener &listener) -> std::string {
    REQUIRE(Claim(lan) == 0, "arping -U");
    REQUIRE(WaitFor([&] { return lan.DeviceFrames().size() == 1; }, 3000), "no defence");
    REQUIRE(listener.States() == std::vector<int>{NETWORK_STATE_IP_CONFLICT},
            "states " + Describe(listener.States()));
    REQUIRE(lan.DeviceFrames()[0] == DefenceReply(lan),
            "defence " + ::testing::PrintToString(lan.DeviceFrames()[0]));
    // Again within ten seconds, as a request and as a reply: no answer.
    REQUIRE(Claim(lan) == 0 && Claim(lan, "-A") == 0, "arping again");
    usleep(500000);
    REQUIRE(lan.DeviceFrames().size() == 1,
            std::to_string(lan.DeviceFrames().size()) + " defences");
    REQUIRE(listener.States() == std::vector<int>{NETWORK_STATE_IP_CONFLICT}, "state again");
    // The peer gives the address up and speaks from its own.
    lan.InPeer({"ip", "addr", "del", std::string(kOwnIp) + "/32", "dev", "lanpeer"});
    lan.InPeer(
        {"busybox", "arping", "-c", "1", "-w", "1", "-s", kPeerIp, "-I", "lanpeer", "10.77.0.99"});
    REQUIRE(WaitFor([&] { return listener.States().size() == 2; }, 3000), "not cleared");
    REQUIRE(listener.States() == (std::vector<int>{NETWORK_STATE_IP_CONFLICT, NETWORK_STATE_UP}),
            "states " + Describe(listener.States()));
    return "";
  });
}

TEST_F(IpConflictTest, OwnFramesAndUnusableOwnAddressesStartNoConflict) {
  RunWatch([this](ArpLan &lan, StatusListener &listener) -> std::string {
    // The device's own announcement.
    RunProgram({"busybox", "arping", "-U", "-c", "1", "-s", kOwnIp, "-I", "br0", kOwnIp});
    for (const char *own : {"", "0.0.0.0", "Obtaining IP address..."}) {
      cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, own);
      lan.InPeer({"busybox", "arping", "-D", "-c", "1", "-w", "1", "-I", "lanpeer", kOwnIp});
      Claim(lan);
      lan.InPeer({"ip", "addr", "del", std::string(kOwnIp) + "/32", "dev", "lanpeer"});
    }
    usleep(300000);
    REQUIRE(listener.States().empty(), "states " + Describe(listener.States()));
    REQUIRE(root_.Read("/var/log/messages").find("Ip Conflict is detected") == std::string::npos,
            "a conflict was logged");
    return "";
  });
}

TEST_F(IpConflictTest, EmptyMacDefendsWithTheBridgesOwnAndAMissingBridgeIsWaitedFor) {
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_MAC, "");
  // br0 is missing when the watch starts and appears later.
  auto hide = []() -> std::string {
    REQUIRE(RunProgram({"ip", "link", "set", "br0", "down"}) == 0 &&
                RunProgram({"ip", "link", "set", "br0", "name", "br0x"}) == 0,
            "rename");
    return "";
  };
  RunWatch(
      [](ArpLan &lan, StatusListener &listener) -> std::string {
        usleep(500000);
        REQUIRE(RunProgram({"ip", "link", "set", "br0x", "name", "br0"}) == 0 &&
                    RunProgram({"ip", "link", "set", "br0", "up"}) == 0,
                "rename back");
        usleep(1500000);
        REQUIRE(Claim(lan) == 0, "arping -U");
        REQUIRE(WaitFor([&] { return lan.DeviceFrames().size() == 1; }, 3000), "no defence");
        REQUIRE(lan.DeviceFrames()[0] == DefenceReply(lan), "defence with br0's MAC");
        REQUIRE(listener.States() == std::vector<int>{NETWORK_STATE_IP_CONFLICT},
                "states " + Describe(listener.States()));
        return "";
      },
      hide);
}

TEST_F(IpConflictTest, RecreatedBridgeIsWatchedAgain) {
  RunWatch([](ArpLan &lan, StatusListener &listener) -> std::string {
    const std::vector<std::vector<std::string>> remake = {
        {"ip", "link", "del", "br0"},
        {"ip", "link", "add", "br0", "type", "bridge"},
        {"ip", "link", "set", "br0", "address", kDeviceMac},
        {"ip", "link", "set", "eth0", "master", "br0"},
        {"ip", "link", "set", "br0", "up"},
        {"ip", "addr", "add", std::string(kOwnIp) + "/24", "dev", "br0"}};
    for (const auto &argv : remake) REQUIRE(RunProgram(argv) == 0, argv[2] + " " + argv[3]);
    usleep(1500000);
    REQUIRE(Claim(lan) == 0, "arping -U");
    REQUIRE(WaitFor([&] { return lan.DeviceFrames().size() == 1; }, 3000), "no defence");
    REQUIRE(listener.States() == std::vector<int>{NETWORK_STATE_IP_CONFLICT},
            "states " + Describe(listener.States()));
    return "";
  });
}

// The peer's request from addr for addr, sent as a raw frame.
EthFrame PeerClaim(ArpLan &lan, const char *addr) {
  EthFrame peer(lan.peer_mac(), lan.peer_mac() + 6);
  return ArpFrame(1, EthFrame(6, 0xff), peer, addr, EthFrame(6, 0), addr);
}

TEST_F(IpConflictTest, ShortOrNonIpv4ClaimsAreIgnored) {
  RunWatch([this](ArpLan &lan, StatusListener &listener) -> std::string {
    const struct {
      const char *what;
      size_t offset;  // byte changed, or the length when value is -1
      int value;
    } cases[] = {{"41 bytes", 41, -1},
                 {"hardware type 6", 15, 6},
                 {"protocol type IPv6", 16, 0x86},
                 {"hardware length 8", 18, 8},
                 {"protocol length 16", 19, 16}};
    for (const auto &c : cases) {
      EthFrame frame = PeerClaim(lan, kOwnIp);
      if (c.value < 0) {
        frame.resize(c.offset);
      } else {
        frame[c.offset] = static_cast<unsigned char>(c.value);
      }
      REQUIRE(lan.SendFromPeer(frame), c.what);
    }
    usleep(500000);
    REQUIRE(listener.States().empty(), "states " + Describe(listener.States()));
    REQUIRE(lan.DeviceFrames().empty(), "a defence went out");
    // A whole claim of 42 bytes still counts.
    EthFrame whole = PeerClaim(lan, kOwnIp);
    whole.resize(42);
    REQUIRE(lan.SendFromPeer(whole), "42 bytes");
    REQUIRE(WaitFor([&] { return lan.DeviceFrames().size() == 1; }, 3000), "no defence");
    REQUIRE(listener.States() == std::vector<int>{NETWORK_STATE_IP_CONFLICT},
            "states " + Describe(listener.States()));
    REQUIRE(root_.Read("/var/log/messages").find("Ip Conflict is detected") != std::string::npos,
            "no warn line");
    return "";
  });
}

TEST_F(IpConflictTest, NewOwnAddressForgetsTheConflict) {
  RunWatch([](ArpLan &lan, StatusListener &listener) -> std::string {
    REQUIRE(lan.SendFromPeer(PeerClaim(lan, kOwnIp)), "claim");
    REQUIRE(WaitFor([&] { return lan.DeviceFrames().size() == 1; }, 3000), "no defence");
    // A new address: a claim of it by the same host is a new conflict,
    // reported at once; its defence waits for the interface's 10 s.
    const char *next = "10.77.0.21";
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, next);
    REQUIRE(lan.SendFromPeer(PeerClaim(lan, next)), "claim of the new address");
    REQUIRE(WaitFor([&] { return listener.States().size() == 2; }, 3000), "not reported");
    REQUIRE(listener.States() ==
                (std::vector<int>{NETWORK_STATE_IP_CONFLICT, NETWORK_STATE_IP_CONFLICT}),
            "states " + Describe(listener.States()));
    usleep(500000);
    REQUIRE(lan.DeviceFrames().size() == 1,
            "defended within 10 s " + ::testing::PrintToString(lan.DeviceFrames()));
    return "";
  });
}

TEST(IpConflictMacText, BytesAndTextBothWays) {
  const unsigned char bytes[6] = {0x02, 0xab, 0, 0x10, 0xff, 1};
  char text[64] = {0};
  EXPECT_EQ(CIpConflictHandle::GetMacAddrStrFromByte(bytes, 6, text, sizeof text), 0);
  EXPECT_STREQ(text, "02:AB:00:10:FF:01");
  unsigned char back[6] = {0};
  EXPECT_EQ(CIpConflictHandle::GetMacAddrByteFromStr(text, 17, back, 6), 0);
  EXPECT_EQ(memcmp(back, bytes, 6), 0);
  for (const char *bad : {"02:AB:00:10:FF", "02:AB:00:10:FF:01:02", "02:AB:00:10:FF:0G",
                          "02-AB-00-10-FF-01", "002:AB:00:10:FF:1"}) {
    unsigned char out[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(CIpConflictHandle::GetMacAddrByteFromStr(bad, static_cast<int>(strlen(bad)), out, 6),
              -1)
        << bad;
    EXPECT_EQ(out[0], 9) << bad;
  }
  EXPECT_EQ(CIpConflictHandle::GetMacAddrStrFromByte(bytes, 0, text, sizeof text), -1);
}

}  // namespace
