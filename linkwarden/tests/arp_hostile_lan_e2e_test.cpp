// The probe and the conflict watch against hostile or unlucky hosts of a
// real LAN: forged and silent claimants, other operations, a flapping
// claimant, an announcer and a second prober during the probe, ARP noise.
// The peer speaks through BusyBox arping and its kernel where a real host
// would, and through raw frames where it forges.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "arp_lan_check.h"
#include "arp_probe.h"
#include "cfg.h"
#include "config_keys.h"
#include "require.h"
#include "status_listener.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kOwnIp = "10.77.0.20";
const EthFrame kBroadcast(6, 0xff);
const EthFrame kNoMac(6, 0);
const EthFrame kForged = MacBytes("02:00:00:00:00:66");
const EthFrame kForgedToo = MacBytes("02:00:00:00:00:67");

std::string Describe(const std::vector<int> &states) { return ::testing::PrintToString(states); }

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The device's frames with the moment each reached the peer.
class DeviceFrameLog {
 public:
  explicit DeviceFrameLog(ArpLan &lan) : lan_(lan) {
    lan.OnDeviceFrame([this](const EthFrame &frame) {
      std::lock_guard<std::mutex> lock(mutex_);
      frames_.push_back({Clock::now(), frame});
    });
  }
  ~DeviceFrameLog() { lan_.OnDeviceFrame(nullptr); }
  struct Entry {
    Clock::time_point at;
    EthFrame frame;
  };
  // Frames of operation op (1 or 2) so far.
  std::vector<Entry> OfOperation(int op) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Entry> found;
    for (const Entry &e : frames_) {
      if (e.frame.size() >= 22 && e.frame[21] == op) found.push_back(e);
    }
    return found;
  }

 private:
  ArpLan &lan_;
  std::mutex mutex_;
  std::vector<Entry> frames_;
};

// A request from mac that claims addr for itself.
EthFrame ClaimFrom(const EthFrame &mac, const char *addr = kOwnIp) {
  return ArpFrame(1, kBroadcast, mac, addr, kNoMac, addr);
}

// The device's defences, counted as the frames other than its probes.
size_t Defences(ArpLan &lan) {
  size_t n = 0;
  for (const EthFrame &f : lan.DeviceFrames())
    n += f != ArpFrame(1, kBroadcast, MacBytes(kDeviceMac), "0.0.0.0", kNoMac, kOwnIp);
  return n;
}

// The peer takes addr and announces it as BusyBox arping does.
int PeerAnnounces(ArpLan &lan, const char *addr = kOwnIp) {
  lan.InPeer({"ip", "addr", "add", std::string(addr) + "/32", "dev", "lanpeer"});
  return lan.InPeer({"busybox", "arping", "-U", "-c", "1", "-s", addr, "-I", "lanpeer", addr});
}

struct Ctx {
  ArpLan &lan;
  StatusListener &listener;
  const TempRoot &root;
};

std::string ForgedClaimantGoesSilentThenASecondOneIsDefended(Ctx &c) {
  DeviceFrameLog log(c.lan);
  REQUIRE(c.lan.SendFromPeer(ClaimFrom(kForged)), "forged claim");
  REQUIRE(WaitFor([&] { return log.OfOperation(2).size() == 1; }, 3000),
          "forged claim not defended");
  auto start = Clock::now();
  while (Since(start) < 11.5) {
    REQUIRE(PeerAnnounces(c.lan) == 0, "arping -U");
    usleep(500000);
  }
  std::vector<DeviceFrameLog::Entry> defences = log.OfOperation(2);
  REQUIRE(defences.size() == 2, std::to_string(defences.size()) + " defences");
  EthFrame peer(c.lan.peer_mac(), c.lan.peer_mac() + 6);
  REQUIRE(defences[1].frame == ArpFrame(2, peer, MacBytes(kDeviceMac), kOwnIp, peer, kOwnIp),
          "second defence " + ::testing::PrintToString(defences[1].frame));
  double gap = std::chrono::duration<double>(defences[1].at - defences[0].at).count();
  REQUIRE(gap > 9.8 && gap < 11.0, "defences " + std::to_string(gap) + " s apart");
  REQUIRE(c.listener.States() == std::vector<int>{NETWORK_STATE_IP_CONFLICT},
          "states " + Describe(c.listener.States()));
  return "";
}

std::string AllClaimantsSilentForTenSecondsGiveStateOne(Ctx &c) {
  DeviceFrameLog log(c.lan);
  auto start = Clock::now();
  REQUIRE(c.lan.SendFromPeer(ClaimFrom(kForged)), "forged claim");
  REQUIRE(c.lan.SendFromPeer(ClaimFrom(kForgedToo)), "second forged claim");
  REQUIRE(WaitFor([&] { return c.listener.States().size() == 2; }, 14000),
          "states " + Describe(c.listener.States()));
  REQUIRE(Since(start) > 10.0, "ended after " + std::to_string(Since(start)) + " s");
  REQUIRE(c.listener.States() == (std::vector<int>{NETWORK_STATE_IP_CONFLICT, NETWORK_STATE_UP}),
          "states " + Describe(c.listener.States()));
  // The LAN was asked first, from 0.0.0.0, and nobody answered.
  std::vector<DeviceFrameLog::Entry> probes = log.OfOperation(1);
  REQUIRE(probes.size() == 1 && probes[0].frame == ArpFrame(1, kBroadcast, MacBytes(kDeviceMac),
                                                            "0.0.0.0", kNoMac, kOwnIp),
          std::to_string(probes.size()) + " requests");
  REQUIRE(c.root.Read("/var/log/messages").find("IpConflict is eliminated") != std::string::npos,
          "no eliminated line");
  return "";
}

std::string SilentHolderAnswersTheProbeAndTheConflictStays(Ctx &c) {
  // The peer's kernel holds the address and answers for it.
  REQUIRE(PeerAnnounces(c.lan) == 0, "arping -U");
  REQUIRE(WaitFor([&] { return c.listener.States().size() == 1; }, 3000), "no conflict");
  DeviceFrameLog log(c.lan);
  REQUIRE(WaitFor([&] { return !log.OfOperation(1).empty(); }, 12000), "no probe after 10 s");
  usleep(2500000);
  REQUIRE(c.listener.States() == std::vector<int>{NETWORK_STATE_IP_CONFLICT},
          "states " + Describe(c.listener.States()));
  return "";
}

std::string OtherOperationsAreNoClaims(Ctx &c) {
  EthFrame peer(c.lan.peer_mac(), c.lan.peer_mac() + 6);
  for (int op : {0, 3, 0xffff}) {
    EthFrame f = ClaimFrom(peer);
    f[20] = static_cast<unsigned char>(op >> 8);
    f[21] = static_cast<unsigned char>(op);
    REQUIRE(c.lan.SendFromPeer(f), "operation " + std::to_string(op));
  }
  usleep(500000);
  REQUIRE(c.listener.States().empty(), "states " + Describe(c.listener.States()));
  REQUIRE(c.lan.DeviceFrames().empty(), "a defence went out");
  return "";
}

// Two hosts take the address and give it up, four frames a second.
std::string FlappingClaimantsAreDefendedAndReportedWithinTheLimits(Ctx &c) {
  const EthFrame frames[] = {ClaimFrom(kForged), ClaimFrom(kForged, "10.77.0.66"),
                             ClaimFrom(kForgedToo), ClaimFrom(kForgedToo, "10.77.0.67")};
  auto start = Clock::now();
  for (int i = 0; Since(start) < 12.0; ++i) {
    REQUIRE(c.lan.SendFromPeer(frames[i % 4]), "flap");
    usleep(250000);
  }
  std::vector<int> states = c.listener.States();
  REQUIRE(Defences(c.lan) <= 2, std::to_string(Defences(c.lan)) + " defences in 12 s");
  REQUIRE(states.size() >= 2 && states.size() <= 4, "states in 12 s " + Describe(states));
  for (size_t i = 0; i < states.size(); ++i) {
    REQUIRE(states[i] == (i % 2 == 0 ? NETWORK_STATE_IP_CONFLICT : NETWORK_STATE_UP),
            "states " + Describe(states));
  }
  // Both gave it up last: the panel is told so within 10 s.
  REQUIRE(WaitFor([&] { return c.listener.States().back() == NETWORK_STATE_UP; }, 11000),
          "states " + Describe(c.listener.States()));
  return "";
}

// Runs act in the middle of the probe's window, which starts with the
// device's request; join the thread after the probe.
std::thread DuringTheWindow(ArpLan &lan, const std::function<void()> &act) {
  lan.ClearFrames();
  return std::thread([&lan, act] {
    if (!WaitFor([&] { return !lan.DeviceFrames().empty(); }, 3000)) return;
    usleep(300000);
    act();
  });
}

// The peer holds 10.77.0.77 but its kernel stays silent; only what arping
// sends can show it.
std::string ProbeSeesAnAnnouncer(Ctx &c) {
  REQUIRE(c.lan.InPeer({"sysctl", "-q", "-w", "net.ipv4.conf.all.arp_ignore=8"}) == 0, "sysctl");
  REQUIRE(c.lan.InPeer({"ip", "addr", "add", "10.77.0.77/32", "dev", "lanpeer"}) == 0, "address");
  REQUIRE(IsIpFree("10.77.0.77", "br0") == 1, "the silent kernel answered");
  std::thread peer = DuringTheWindow(c.lan, [&c] {
    c.lan.InPeer(
        {"busybox", "arping", "-U", "-c", "1", "-s", "10.77.0.77", "-I", "lanpeer", "10.77.0.77"});
  });
  auto start = Clock::now();
  int free = IsIpFree("10.77.0.77", "br0");
  double took = Since(start);
  peer.join();
  REQUIRE(free == 0, "announcement missed");
  REQUIRE(took < 1.5, "seen after " + std::to_string(took) + " s");
  return "";
}

std::string ProbeSeesASecondProber(Ctx &c) {
  std::thread peer = DuringTheWindow(c.lan, [&c] {
    c.lan.InPeer({"busybox", "arping", "-D", "-c", "1", "-w", "1", "-I", "lanpeer", "10.77.0.77"});
  });
  int free = IsIpFree("10.77.0.77", "br0");
  peer.join();
  REQUIRE(free == 0, "the other prober missed");
  return "";
}

std::string ProbeUnderArpNoiseLogsOnceAndKeepsItsWindow(Ctx &c) {
  std::atomic<bool> stop{false};
  std::atomic<long> sent{0};
  std::thread noise([&] {
    EthFrame host = MacBytes("02:00:00:00:02:00");
    while (!stop) {
      for (int i = 0; i < 20; ++i) {
        host[5] = static_cast<unsigned char>(i);
        std::string from = "10.77.0." + std::to_string(100 + i);
        if (c.lan.SendFromPeer(ArpFrame(1, kBroadcast, host, from, kNoMac, "10.77.0.250"))) ++sent;
      }
      usleep(10000);
    }
  });
  auto start = Clock::now();
  int free = IsIpFree("10.77.0.77", "br0");
  double took = Since(start);
  stop = true;
  noise.join();
  REQUIRE(free == 1, "noise counted as an answer");
  REQUIRE(took > 1.9 && took < 2.6, "window " + std::to_string(took));
  REQUIRE(sent > 1000, std::to_string(sent.load()) + " noise frames");
  std::string log = c.root.Read("/var/log/messages");
  size_t lines = 0;
  for (size_t at = log.find("timeout:"); at != std::string::npos;
       at = log.find("timeout:", at + 1)) {
    ++lines;
  }
  REQUIRE(lines == 1, std::to_string(lines) + " timeout lines");
  return "";
}

struct HostileCase {
  const char *name;
  bool watch;  // the conflict watch runs on br0, which holds kOwnIp
  std::string (*body)(Ctx &);
};

void PrintTo(const HostileCase &hostile, std::ostream *os) { *os << hostile.name; }

const HostileCase kCases[] = {
    {"ForgedClaimantGoesSilentThenASecondOneIsDefended", true,
     ForgedClaimantGoesSilentThenASecondOneIsDefended},
    {"AllClaimantsSilentForTenSecondsGiveStateOne", true,
     AllClaimantsSilentForTenSecondsGiveStateOne},
    {"SilentHolderAnswersTheProbeAndTheConflictStays", true,
     SilentHolderAnswersTheProbeAndTheConflictStays},
    {"OtherOperationsAreNoClaims", true, OtherOperationsAreNoClaims},
    {"FlappingClaimantsAreDefendedAndReportedWithinTheLimits", true,
     FlappingClaimantsAreDefendedAndReportedWithinTheLimits},
    {"ProbeSeesAnAnnouncer", false, ProbeSeesAnAnnouncer},
    {"ProbeSeesASecondProber", false, ProbeSeesASecondProber},
    {"ProbeUnderArpNoiseLogsOnceAndKeepsItsWindow", false,
     ProbeUnderArpNoiseLogsOnceAndKeepsItsWindow},
};

class HostileLanTest : public ::testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    vz_log_reset_level(7);
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, kOwnIp);
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_MAC, kDeviceMac);
  }
  TempRoot root_;
};

TEST_P(HostileLanTest, Holds) {
  const HostileCase &hostile = GetParam();
  ArpLanBody body = [&](ArpLan &lan, StatusListener &listener) {
    Ctx ctx{lan, listener, root_};
    return hostile.body(ctx);
  };
  if (hostile.watch) {
    CheckWatchOnArpLan(root_, kOwnIp, body);
  } else {
    CheckOnArpLan(root_, body);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileLanTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
