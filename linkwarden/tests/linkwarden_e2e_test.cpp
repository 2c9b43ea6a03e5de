// The real daemon meets a real network, as a device does: under its own
// device root, in network, mount and PID namespaces of its own, with the
// bridge br0 over the LAN port eth0 (one end of a veth pair) and dnsmasq
// serving DHCP at the pair's other end, in a peer namespace. A listener in
// the panel application's place records every network state broadcast.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "cfg.h"
#include "cfg_text.h"
#include "config_keys.h"
#include "daemon_path.h"
#include "daemon_process.h"
#include "e2e_steps.h"
#include "ipc.h"
#include "lan_test.h"
#include "linkwarden_msg.h"
#include "netns_lab.h"
#include "require.h"
#include "status_listener.h"
#include "temp_root.h"

namespace {

constexpr const char *kLanPort = "eth0";
constexpr const char *kPeerEnd = "lanpeer";
constexpr const char *kBridge = "br0";
constexpr const char *kLeaseRange = "10.77.0.50,10.77.0.60";
constexpr const char *kGateway = "10.77.0.1";
constexpr const char *kMask = "255.255.255.0";
constexpr const char *kDns1 = "10.77.0.2";
constexpr const char *kDns2 = "10.77.0.3";
constexpr const char *kObtaining = "Obtaining IP address...";
constexpr const char *kDeviceMac = "02:00:00:00:00:01";  // 29/16, carried by br0
constexpr int kWaitMs = 20000;
// Command lines of the journal: the daemon's that takes the address off br0,
// and the start of each DHCP client run on br0.
constexpr const char *kClearBridge = "ifconfig br0 0.0.0.1";
constexpr const char *kClientRun = "udhcpc -f -B -i br0 ";
// The end of the leave sequence that the first StopWifi runs in wired mode.
constexpr const char *kLeaveWifi = "ifconfig wlan0 down";

const std::vector<std::string> kServerOptions = {
    std::string("--dhcp-option=3,") + kGateway,
    std::string("--dhcp-option=6,") + kDns1 + "," + kDns2};

std::string Describe(const std::vector<int> &states) {
  std::string text = "states [";
  for (size_t i = 0; i < states.size(); ++i) text += (i ? " " : "") + std::to_string(states[i]);
  return text + "]";
}

// The interface's IPv4 addresses as the kernel holds them, "a.b.c.d/len" each.
std::vector<std::string> Addresses(const char *ifname) {
  std::string text = Output(std::string("ip -o -4 addr show dev ") + ifname);
  std::regex inet(R"(inet (\d+\.\d+\.\d+\.\d+/\d+))");
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), inet), end; it != end; ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

std::string DefaultRoute() { return Output("ip -4 route show default"); }

bool IsLeaseAddress(const std::string &ip) {
  return std::regex_match(ip, std::regex(R"(10\.77\.0\.(5\d|60))"));
}

enum class Cable { kIn, kOut };

// One device on its network, made inside the sandbox: the lab, the bridge,
// the daemon and the listener. Everything ends with the sandbox's pid 1.
class Device {
 public:
  explicit Device(const TempRoot &root)
      : root_(root), lab_(root.Host("/lab"), kLanPort, kPeerEnd) {}
  ~Device() {
    listener_.reset();
    daemon_.Stop();
  }
  Device(const Device &) = delete;
  Device &operator=(const Device &) = delete;

  // The daemon starts with the cable as given, a server serving range.
  std::string Start(Cable cable, const std::string &range = kLeaseRange) {
    RETURN_IF_FAILED(lab_.Setup());
    const std::vector<std::vector<std::string>> bridge = {
        {"ip", "link", "add", kBridge, "type", "bridge"},
        {"ip", "link", "set", kBridge, "address", kDeviceMac},
        {"ip", "link", "set", kLanPort, "master", kBridge},
        {"ip", "link", "set", kBridge, "up"}};
    for (const auto &argv : bridge) {
      REQUIRE(RunProgram(argv) == 0, "bridge set-up: " + argv[2] + " " + argv[3]);
    }
    RETURN_IF_FAILED(lab_.StartServer(range, kServerOptions));
    if (cable == Cable::kOut) RETURN_IF_FAILED(SetPeerEnd(false));
    listener_.reset(new StatusListener(IPC_ID_PANELAPP));
    return StartDaemon();
  }

  // Waits for the first lease: the state ends at 1 with the address in
  // place. Returns "" or the failure, and the address in *ip.
  std::string WaitForLease(std::string *ip) {
    bool leased = WaitFor(
        [&] {
          std::vector<int> states = listener_->States();
          *ip = StatusText(STATUS_KEY_IP);
          return !states.empty() && states.back() == NETWORK_STATE_UP && IsLeaseAddress(*ip) &&
                 BridgeShows(*ip);
        },
        kWaitMs);
    REQUIRE(leased, "no lease in place: " + Describe(listener_->States()) + ", 29/21 <" + *ip +
                        ">, br0 " + ::testing::PrintToString(Addresses(kBridge)));
    return "";
  }

  // The status keys and the kernel agree with the lease of address ip.
  std::string CheckLeasePublished(const std::string &ip) {
    REQUIRE(cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1) == NETWORK_STATE_UP,
            "29/19 is not 1");
    REQUIRE(StatusText(STATUS_KEY_IP) == ip, "29/21 " + StatusText(STATUS_KEY_IP));
    REQUIRE(StatusText(STATUS_KEY_NETMASK) == kMask, "29/22 " + StatusText(STATUS_KEY_NETMASK));
    REQUIRE(StatusText(STATUS_KEY_GATEWAY) == kGateway, "29/23 " + StatusText(STATUS_KEY_GATEWAY));
    REQUIRE(StatusText(STATUS_KEY_DNS1) == kDns1, "29/24 " + StatusText(STATUS_KEY_DNS1));
    REQUIRE(StatusText(STATUS_KEY_DNS2) == kDns2, "29/25 " + StatusText(STATUS_KEY_DNS2));
    REQUIRE(Addresses(kBridge) == std::vector<std::string>{ip + "/24"},
            "br0 holds " + ::testing::PrintToString(Addresses(kBridge)));
    std::string route = DefaultRoute();
    REQUIRE(route.find(std::string("default via ") + kGateway + " dev br0") == 0,
            "default route: " + route);
    return "";
  }

  // Waits until the states received since the last Clear satisfy pred.
  template <typename Pred>
  std::string WaitForStates(Pred pred, const std::string &what) {
    REQUIRE(WaitFor([&] { return pred(listener_->States()); }, kWaitMs),
            what + ": " + Describe(listener_->States()) + ", 29/21 <" + StatusText(STATUS_KEY_IP) +
                ">");
    return "";
  }

  // br0 holds this one address (any prefix length).
  bool BridgeShows(const std::string &ip) {
    std::vector<std::string> addresses = Addresses(kBridge);
    return addresses.size() == 1 && addresses[0].substr(0, addresses[0].find('/')) == ip;
  }

  // Pulls the cable: the far end goes down and eth0 loses its carrier.
  std::string SetPeerEnd(bool up) {
    REQUIRE(lab_.RunInPeer({"ip", "link", "set", kPeerEnd, up ? "up" : "down"}) == 0,
            "peer end not switched");
    return "";
  }

  // Cable in: 1 and 3 at once, then a new lease is published (state 1);
  // its address in *ip.
  std::string CableIn(std::string *ip) {
    RETURN_IF_FAILED(SetPeerEnd(true));
    RETURN_IF_FAILED(WaitForStates(
        [](const std::vector<int> &s) {
          return s.size() >= 3 && s[0] == NETWORK_STATE_UP && s[1] == NETWORK_STATE_OBTAINING &&
                 s.back() == NETWORK_STATE_UP;
        },
        "cable in"));
    RETURN_IF_FAILED(WaitForLease(ip));
    return CheckLeasePublished(*ip);
  }

  // Cable out while busy (29/5 = 2): only state 0 and "0.0.0.0" in 29/21.
  std::string BusyCableOut() {
    cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_BUSY_STATUS, 2);
    listener_->Clear();
    RETURN_IF_FAILED(SetPeerEnd(false));
    RETURN_IF_FAILED(WaitForStates(
        [](const std::vector<int> &s) { return s == std::vector<int>{NETWORK_STATE_DOWN}; },
        "busy, cable out"));
    REQUIRE(WaitFor([] { return StatusText(STATUS_KEY_IP) == "0.0.0.0"; }, kWaitMs),
            "29/21 not hidden: " + StatusText(STATUS_KEY_IP));
    return "";
  }

  std::string Journal() const { return root_.Read("/var/log/commands"); }
  // Journal lines that begin with start.
  int Commands(const std::string &start) const {
    int n = 0;
    for (const std::string &line : root_.Lines("/var/log/commands")) n += line.rfind(start, 0) == 0;
    return n;
  }
  pid_t ClientPid() const {
    std::string text = root_.Read(std::string("/var/run/udhcpc.") + kBridge + ".pid");
    return text.empty() ? -1 : static_cast<pid_t>(atoi(text.c_str()));
  }
  bool ClientRuns() const {
    pid_t pid = ClientPid();
    return pid > 0 && kill(pid, 0) == 0;
  }

  StatusListener &listener() { return *listener_; }
  DhcpLab &lab() { return lab_; }

 private:
  std::string StartDaemon() {
    REQUIRE(access(daemon_.path().c_str(), X_OK) == 0, "no daemon at " + daemon_.path());
    unsetenv("DEVCTRL_LAN_PORT");  // the LAN port is eth0 by default
    REQUIRE(daemon_.Start({"linkwarden", "-l", "7"}), "daemon not started");
    return "";
  }

  const TempRoot &root_;
  DhcpLab lab_;
  std::unique_ptr<StatusListener> listener_;
  DaemonProcess daemon_{DaemonPath()};
};

class LinkwardenE2eTest : public LanE2eTest {
 protected:
  void SetUp() override {
    LanE2eTest::SetUp();
    if (IsSkipped()) return;
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_MAC, kDeviceMac);
  }

  // Runs body against a started device; on failure the logs tell the story.
  void RunDevice(Cable cable, const std::function<std::string(Device &)> &body,
                 const std::string &range = kLeaseRange) {
    std::string failure = RunInSandbox([&]() -> std::string {
      Device device(root_);
      std::string result = device.Start(cable, range);
      return result.empty() ? body(device) : result;
    });
    EXPECT_EQ(failure, "") << "commands:\n"
                           << root_.Read("/var/log/commands") << "dnsmasq log:\n"
                           << root_.Read("/lab/dnsmasq.log") << "daemon log (tail):\n"
                           << Tail(root_.Read("/var/log/messages"));
  }

  static std::string Tail(const std::string &text) {
    constexpr size_t kTail = 12000;
    return text.size() > kTail ? text.substr(text.size() - kTail) : text;
  }
};

TEST_F(LinkwardenE2eTest, LeaseIsPublishedAndReappliedOnASectionFiveChange) {
  RunDevice(Cable::kIn, [&](Device &device) -> std::string {
    std::string ip;
    RETURN_IF_FAILED(device.WaitForLease(&ip));
    // The link poll gives 1 then 3 (whether the first request to apply the
    // settings ran before it is a race); the lease ends obtaining with 1.
    std::vector<int> states = device.listener().States();
    const std::vector<int> link_up = {NETWORK_STATE_UP, NETWORK_STATE_OBTAINING};
    const std::vector<int> leased = {NETWORK_STATE_OBTAINING, NETWORK_STATE_UP};
    REQUIRE(
        std::search(states.begin(), states.end(), link_up.begin(), link_up.end()) != states.end(),
        "link up at start: " + Describe(states));
    REQUIRE(states.size() >= 4 && std::equal(leased.begin(), leased.end(), states.end() - 2),
            "obtaining, then the lease: " + Describe(states));
    // The one 0 is the first StopWifi's leave sequence, not the link.
    REQUIRE(std::count(states.begin(), states.end(), NETWORK_STATE_DOWN) == 1 &&
                device.Commands(kLeaveWifi) == 1,
            "start with the link up: " + Describe(states));
    RETURN_IF_FAILED(device.CheckLeasePublished(ip));
    REQUIRE(device.Commands(kClientRun) >= 1, "no client on br0");

    // A settings program changed section 5 and says so.
    device.listener().Clear();
    int clients = device.Commands(kClientRun);
    pid_t client = device.ClientPid();
    cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_NET_22, 1);
    ipc_send(IPC_ID_LINKWARDEN, MSG_CONFIG_CHANGED, CONFIG_SECTION_NETWORK, 0, nullptr, 0);
    RETURN_IF_FAILED(device.WaitForStates(
        [](const std::vector<int> &s) {
          return s == std::vector<int>{NETWORK_STATE_OBTAINING, NETWORK_STATE_UP};
        },
        "re-applied"));
    REQUIRE(device.Commands(kClientRun) == clients + 1, "the client was not restarted");
    REQUIRE(device.ClientPid() != client, "the same client still runs");
    std::string again = StatusText(STATUS_KEY_IP);
    REQUIRE(IsLeaseAddress(again), "29/21 after the re-apply: " + again);
    return device.CheckLeasePublished(again);
  });
}

TEST_F(LinkwardenE2eTest, CableOutTearsDownAndCableBackLeasesAgain) {
  RunDevice(Cable::kOut, [&](Device &device) -> std::string {
    // Started without a cable: down, cleared, no client. Two 0s: the link,
    // and the leave sequence of the first StopWifi.
    RETURN_IF_FAILED(device.WaitForStates(
        [](const std::vector<int> &s) {
          return std::count(s.begin(), s.end(), NETWORK_STATE_DOWN) == 2 && s.back() == NETWORK_STATE_DOWN;
        },
        "start without a cable"));
    REQUIRE(WaitFor([&] { return device.Commands(kLeaveWifi) == 1; }, kWaitMs), "Wi-Fi mode not left at start");
    REQUIRE(WaitFor([&] { return device.Commands(kClearBridge) == 1; }, kWaitMs),
            "br0 not cleared at start");
    std::vector<int> states = device.listener().States();
    REQUIRE(std::find(states.begin(), states.end(), NETWORK_STATE_UP) == states.end(),
            "up without a cable: " + Describe(states));
    REQUIRE(StatusText(STATUS_KEY_IP).empty(), "29/21 " + StatusText(STATUS_KEY_IP));
    REQUIRE(!device.ClientRuns(), "a DHCP client runs without a cable");

    device.listener().Clear();
    std::string ip;
    RETURN_IF_FAILED(device.CableIn(&ip));

    device.listener().Clear();
    int clears = device.Commands(kClearBridge);
    RETURN_IF_FAILED(device.SetPeerEnd(false));
    RETURN_IF_FAILED(device.WaitForStates(
        [](const std::vector<int> &s) { return s == std::vector<int>{NETWORK_STATE_DOWN}; },
        "cable out"));
    REQUIRE(WaitFor([&] { return device.Commands(kClearBridge) == clears + 1; }, kWaitMs),
            "br0 not cleared");
    for (int key = STATUS_KEY_IP; key <= STATUS_KEY_DNS2; ++key) {
      REQUIRE(StatusText(key).empty(), "29/" + std::to_string(key) + " " + StatusText(key));
    }
    REQUIRE(cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1) == NETWORK_STATE_DOWN,
            "29/19 is not 0");
    REQUIRE(device.BridgeShows("0.0.0.1"),
            "br0 holds " + ::testing::PrintToString(Addresses(kBridge)));
    REQUIRE(!device.ClientRuns(), "the DHCP client still runs");

    device.listener().Clear();
    int clients = device.Commands(kClientRun);
    RETURN_IF_FAILED(device.CableIn(&ip));
    REQUIRE(device.Commands(kClientRun) == clients + 1, "no new client run for the new lease");

    // Busy: the address is only hidden while the cable is out.
    std::string journal = device.Journal();
    RETURN_IF_FAILED(device.BusyCableOut());
    REQUIRE(StatusText(STATUS_KEY_GATEWAY) == kGateway, "busy: 29/23 changed");
    REQUIRE(device.BridgeShows(ip), "busy: br0 lost the address");
    RETURN_IF_FAILED(device.SetPeerEnd(true));
    RETURN_IF_FAILED(device.WaitForStates(
        [](const std::vector<int> &s) {
          return s == std::vector<int>{NETWORK_STATE_DOWN, NETWORK_STATE_UP};
        },
        "busy, cable back"));
    REQUIRE(WaitFor([&] { return StatusText(STATUS_KEY_IP) == ip; }, kWaitMs),
            "29/21 not restored: " + StatusText(STATUS_KEY_IP));
    REQUIRE(device.Journal() == journal,
            "busy: commands were run: " + device.Journal().substr(journal.size()));
    cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_BUSY_STATUS, 0);
    return device.CheckLeasePublished(ip);
  });
}

TEST_F(LinkwardenE2eTest, RefusedLeaseTurnsBackToObtaining) {
  RunDevice(Cable::kIn, [&](Device &device) -> std::string {
    std::string ip;
    RETURN_IF_FAILED(device.WaitForLease(&ip));

    // A server that knows nothing of the lease, is the only one here and
    // offers nothing to this device.
    device.lab().StopServer();
    unlink(root_.Host("/lab/dnsmasq.leases").c_str());
    RETURN_IF_FAILED(device.lab().StartServer("10.77.0.100,static", {"--dhcp-authoritative"}));
    device.listener().Clear();
    pid_t client = device.ClientPid();
    REQUIRE(client > 0 && kill(client, SIGUSR1) == 0, "renewal not asked for");
    RETURN_IF_FAILED(device.WaitForStates(
        [](const std::vector<int> &s) { return s == std::vector<int>{NETWORK_STATE_OBTAINING}; },
        "refused"));
    REQUIRE(WaitFor([] { return StatusText(STATUS_KEY_IP) == kObtaining; }, kWaitMs),
            "29/21 " + StatusText(STATUS_KEY_IP));
    REQUIRE(
        cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1) == NETWORK_STATE_OBTAINING,
        "29/19 is not 3");
    REQUIRE(WaitFor([&] { return device.BridgeShows("0.0.0.1"); }, kWaitMs),
            "br0 kept the lease: " + ::testing::PrintToString(Addresses(kBridge)));
    REQUIRE(device.Commands(kClearBridge) == 1, "no clearing command");

    // Busy while obtaining: the text is hidden, and comes back with state 3.
    RETURN_IF_FAILED(device.BusyCableOut());
    RETURN_IF_FAILED(device.SetPeerEnd(true));
    RETURN_IF_FAILED(device.WaitForStates(
        [](const std::vector<int> &s) {
          return s ==
                 std::vector<int>{NETWORK_STATE_DOWN, NETWORK_STATE_UP, NETWORK_STATE_OBTAINING};
        },
        "busy, cable back"));
    REQUIRE(WaitFor([] { return StatusText(STATUS_KEY_IP) == kObtaining; }, kWaitMs),
            "29/21 not restored: " + StatusText(STATUS_KEY_IP));
    REQUIRE(
        cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1) == NETWORK_STATE_OBTAINING,
        "29/19 is not 3 again");
    return "";
  });
}

TEST_F(LinkwardenE2eTest, LinkLocalAddressBesideDhcpUntilALeaseReplacesIt) {
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_APIPA_OCTET3, 5);
  cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_APIPA_OCTET4, 7);
  // A server that offers this device nothing.
  RunDevice(
      Cable::kIn,
      [&](Device &device) -> std::string {
        RETURN_IF_FAILED(device.WaitForStates(
            [&](const std::vector<int> &s) {
              return !s.empty() && s.back() == NETWORK_STATE_UP &&
                     StatusText(STATUS_KEY_IP) == "169.254.105.7" &&
                     device.BridgeShows("169.254.105.7");
            },
            "link-local address"));
        REQUIRE(Addresses(kBridge) == std::vector<std::string>{"169.254.105.7/16"},
                "br0 holds " + ::testing::PrintToString(Addresses(kBridge)));
        REQUIRE(device.ClientRuns(), "DHCP goes on beside the fallback");
        // A server that leases after all: the lease takes br0 over. Its
        // state 1 comes after the status keys, the fallback's came before.
        device.listener().Clear();
        device.lab().StopServer();
        RETURN_IF_FAILED(device.lab().StartServer(kLeaseRange, kServerOptions));
        std::string ip;
        RETURN_IF_FAILED(device.WaitForLease(&ip));
        return device.CheckLeasePublished(ip);
      },
      "10.77.0.100,static");
}

TEST_F(LinkwardenE2eTest, HostClaimingTheLeasedAddressIsReportedUntilItLetsGo) {
  RunDevice(Cable::kIn, [&](Device &device) -> std::string {
    std::string ip;
    RETURN_IF_FAILED(device.WaitForLease(&ip));
    device.listener().Clear();
    REQUIRE(device.lab().RunInPeer({"ip", "addr", "add", ip + "/32", "dev", kPeerEnd}) == 0,
            "peer address");
    REQUIRE(device.lab().RunInPeer({"busybox", "arping", "-U", "-c", "1", "-s", ip, "-I", kPeerEnd,
                                    ip}) == 0,
            "claim");
    RETURN_IF_FAILED(device.WaitForStates(
        [](const std::vector<int> &s) { return s == std::vector<int>{NETWORK_STATE_IP_CONFLICT}; },
        "conflict"));
    REQUIRE(cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1) ==
                NETWORK_STATE_IP_CONFLICT,
            "29/19 is not 2");
    REQUIRE(device.lab().RunInPeer({"ip", "addr", "del", ip + "/32", "dev", kPeerEnd}) == 0,
            "peer lets go");
    device.lab().RunInPeer(
        {"busybox", "arping", "-c", "1", "-w", "1", "-s", kGateway, "-I", kPeerEnd, ip});
    RETURN_IF_FAILED(device.WaitForStates(
        [](const std::vector<int> &s) {
          return s == std::vector<int>{NETWORK_STATE_IP_CONFLICT, NETWORK_STATE_UP};
        },
        "conflict cleared"));
    REQUIRE(device.BridgeShows(ip), "br0 lost the lease");
    return "";
  });
}

}  // namespace
