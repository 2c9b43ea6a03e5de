// Wi-Fi client and router mode with the real daemon, in namespaces of its
// own: br0 over eth0 (a wired LAN with dnsmasq) and eth1 (the PC port, a PC
// namespace behind it), wlan0 a veth whose other end is an "access point"
// namespace with its own dnsmasq; the Wi-Fi agent stand-in is started by
// the stand-in of wpa.sh. Frames to the panel (2) and the aux peer (3) are
// caught on their sockets.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
#include "frame_listener.h"
#include "ipc.h"
#include "lan_test.h"
#include "linkwarden_msg.h"
#include "netns_lab.h"
#include "temp_root.h"
#include "wifi_agent_path.h"
#include "wpa_records.h"

namespace {

// Passed to the waits that span an agent start, a DHCP exchange or a script run; the waits for
// forwarded frames leave it out and take WaitFor's default.
constexpr int kWaitMs = 20000;
constexpr const char *kApSsid = "LabAP";

// The whole text has to match, not a part of it: an empty address fails, and a file written by
// echo matches only if the pattern ends in \n, as the one for the PC lease does.
bool Matches(const std::string &text, const char *pattern) {
  return std::regex_match(text, std::regex(pattern));
}

// A status report forwarded to a peer.
struct Forwarded {
  int status;
  std::string ssid;
};

// One simulated device: three network labs, the two frame listeners and the daemon between them.
// The listeners are null until Start() has run, so the frame accessors may be used only after it.
// The TempRoot is held by reference and has to outlive the device.
class WifiDevice {
 public:
  // The PC lab gets an empty address where the access point names one, because the PC end is to
  // obtain its address by DHCP through the router script.
  explicit WifiDevice(const TempRoot &root)
      : root_(root),
        lan_(root.Host("/lan"), "eth0", "lanpeer"),
        ap_(root.Host("/ap"), "wlan0", "appeer", "10.88.0.1/24"),
        pc_(root.Host("/pc"), "eth1", "pcpeer", "") {}
  // Stops the daemon in the destructor body, before any member is destroyed, so the labs and the
  // listeners still exist while it shuts down.
  ~WifiDevice() { daemon_.Stop(); }
  WifiDevice(const WifiDevice &) = delete;
  WifiDevice &operator=(const WifiDevice &) = delete;

  // Returns an empty string on success and the failure text otherwise, like the other steps here.
  // The daemon comes last: interfaces, bridge, DHCP servers, scripts, listeners and environment
  // have to be in place by then, or it would miss them at its start.
  std::string Start(bool wiredServer) {
    for (DhcpLab *lab : {&lan_, &ap_, &pc_}) RETURN_IF_FAILED(lab->Setup());
    const std::vector<std::vector<std::string>> bridge = {
        {"ip", "link", "add", "br0", "type", "bridge"},
        {"ip", "link", "set", "eth0", "master", "br0"},
        {"ip", "link", "set", "eth1", "master", "br0"},
        {"ip", "link", "set", "br0", "up"}};
    // argv[3] is the interface that the command acts on, so a failure of the third command reads
    // "bridge: eth1".
    for (const auto &argv : bridge) REQUIRE(RunProgram(argv) == 0, "bridge: " + argv[3]);
    RETURN_IF_FAILED(ap_.StartServer("10.88.0.50,10.88.0.60",
                                     {"--dhcp-option=3,10.88.0.1", "--dhcp-option=6,10.88.0.2"}));
    // Without this server nothing in the wired lab hands out addresses, so in router mode the
    // lease has to come from the access point.
    if (wiredServer) RETURN_IF_FAILED(lan_.StartServer("10.77.0.50,10.77.0.60", {"--dhcp-option=3,10.77.0.1"}));
    InstallScripts();
    // Both listeners exist before the daemon does, so States() counts from its first frame and a
    // caller may pass 0 as the number of states seen before.
    panel_.reset(new FrameListener(IPC_ID_PANELAPP));
    peer_.reset(new FrameListener(IPC_ID_AUX_PEER));
    // The test sends under the panel's id. The forged status report later relies on this: the
    // daemon logs it as coming from id 2.
    ipc_register(IPC_ID_PANELAPP);
    // Set before the start because the daemon inherits its environment at that moment; the LAN
    // port is unset so that a value from the outer shell does not reach it.
    setenv("DEVCTRL_PC_PORT", "eth1", 1);
    unsetenv("DEVCTRL_LAN_PORT");
    REQUIRE(daemon_.Start({"linkwarden", "-l", "7"}), "daemon not started");
    return "";
  }

  // A section-5 change, as a settings program announces it.
  void Section5Changed() { ipc_send(IPC_ID_LINKWARDEN, MSG_CONFIG_CHANGED, CONFIG_SECTION_NETWORK, 0, nullptr, 0); }

  // Every main state reported since the start, oldest first. The list is not cleared between
  // steps, so a test notes its size before an action and looks at what was added after it.
  std::vector<int> States() {
    std::vector<int> states;
    for (const Frame &f : panel_->Frames()) {
      if (f.id == static_cast<int>(MSG_NETWORK_STATUS_CHANGE)) states.push_back(f.param1);
    }
    return states;
  }
  std::vector<int> SecondaryStates() {
    std::vector<int> states;
    for (const Frame &f : panel_->Frames()) {
      if (f.id == static_cast<int>(MSG_N2P_SECONDARY_NIC_STATUS)) states.push_back(f.param1);
    }
    return states;
  }
  // Decodes the status reports a listener has caught and skips frames that are not exactly one
  // WpaStatus long. The bytes are copied into a struct rather than cast, which avoids alignment
  // trouble, and strnlen covers an SSID that fills its field without a NUL.
  std::vector<Forwarded> Reports(FrameListener &listener) {
    std::vector<Forwarded> reports;
    for (const Frame &f : listener.Frames()) {
      if (f.id != static_cast<int>(MSG_N2P_REPORT_STATUS) || f.data.size() != sizeof(WpaStatus)) continue;
      WpaStatus s;
      memcpy(&s, f.data.data(), sizeof s);
      reports.push_back({s.nStatus, std::string(s.szSsid, strnlen(s.szSsid, sizeof s.szSsid))});
    }
    return reports;
  }
  FrameListener &panel() { return *panel_; }
  FrameListener &peer() { return *peer_; }

  // The lease on the interface: state 1 last, 29/21 the lease, the kernel agrees.
  std::string WaitForLease(const char *ifname, const char *pattern, size_t statesBefore) {
    std::string ip;
    auto leasedNow = [&] {
      std::vector<int> s = States();
      ip = StatusText(STATUS_KEY_IP);
      return s.size() > statesBefore && s.back() == NETWORK_STATE_UP && Matches(ip, pattern) &&
             cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1) == NETWORK_STATE_UP &&
             Output(std::string("ip -o -4 addr show dev ") + ifname).find(" " + ip + "/") != std::string::npos;
    };
    // A lease that came before the link monitor saw the link come back is
    // applied again: wait until it holds over two of its polls.
    bool leased = WaitFor(
        [&] {
          if (!leasedNow()) return false;
          // The pause is part of the polled condition: a lease that is gone at the second look
          // just makes this attempt false, and the wait goes on until its time limit.
          usleep(1200 * 1000);
          return leasedNow();
        },
        kWaitMs);
    REQUIRE(leased, std::string("no lease on ") + ifname + ", 29/21 <" + ip + ">, states " +
                        ::testing::PrintToString(States()));
    // Reads the stored state once more after the wait, so a drop right after the second look is
    // reported with its own text.
    REQUIRE(cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1) == NETWORK_STATE_UP,
            std::string("29/19 after the lease on ") + ifname + ", states " + ::testing::PrintToString(States()));
    return "";
  }

  std::string AgentLog() const { return root_.Read("/var/log/wifi_agent"); }
  std::string DaemonLog() const { return root_.Read("/var/log/messages"); }
  bool DaemonRuns() { return daemon_.Runs(); }
  // The agent stand-in's pid from its log, -1 when it never started.
  pid_t AgentPid() const {
    std::smatch m;
    // Kept in a named variable because the regex iterators refer to the characters of this string.
    std::string log = AgentLog();
    std::regex started(R"(started (\d+))");
    pid_t pid = -1;
    // Runs through all start lines and keeps the last, so after a restart of the agent the newest
    // pid is returned.
    for (auto it = std::sregex_iterator(log.begin(), log.end(), started); it != std::sregex_iterator(); ++it) {
      pid = static_cast<pid_t>(atoi((*it)[1].str().c_str()));
    }
    return pid;
  }
  void Control(const std::string &line) const {
    std::ofstream(root_.Host("/var/run/wifi_agent.ctl"), std::ios::app) << line << "\n";
  }
  DhcpLab &pc() { return pc_; }

 private:
  void InstallScripts() {
    root_.MakeDir("/app/scripts");
    root_.MakeDir("/app/bin");
    for (const char *name : {"wpa.sh", "wifi_nat.sh"}) {
      std::ifstream in(std::string(WIFI_SCRIPTS_DIR) + "/" + name);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      root_.Write(std::string("/app/scripts/") + name, text);
      chmod(root_.Host(std::string("/app/scripts/") + name).c_str(), 0755);
    }
    symlink(WIFI_AGENT_PATH, root_.Host("/app/bin/wifi_agent").c_str());
  }

  const TempRoot &root_;
  DhcpLab lan_, ap_, pc_;
  std::unique_ptr<FrameListener> panel_, peer_;
  // Declared last and therefore destroyed first among the members, in line with the explicit stop
  // in the destructor.
  DaemonProcess daemon_{DaemonPath()};
};

// True when the process has ended, even if its parent has not reaped it yet. An empty stat file
// means there is no such process; state Z is a zombie.
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself contain one, so the last ")" is taken.
  // In "123 (wifi_agent) Z 1" the state letter is two characters after it.
  size_t close = text.rfind(')');
  return text.empty() || (close != std::string::npos && text.compare(close + 2, 1, "Z") == 0);
}

// Fixture that owns the file tree and runs a device inside the sandbox. Settings may be written
// before the daemon starts or, from the body, while it runs.
class WifiE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string skip = LanTestSkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    if (system("command -v killall >/dev/null") != 0) GTEST_SKIP() << "killall missing";
    // The lab directories have to exist before WifiDevice hands their host paths to its labs.
    for (const char *dir : {"/etc", "/lan", "/ap", "/pc"}) root_.MakeDir(dir);
  }

  // Starts a device in the sandbox and runs the body on it; the body is left out when the start
  // fails. The device is destroyed when the inner function returns, so the daemon has been stopped
  // before the logs are read. The text after EXPECT_EQ is built only on a failure.
  void RunDevice(bool wiredServer, const std::function<std::string(WifiDevice &)> &body) {
    std::string failure = RunInSandbox([&]() -> std::string {
      WifiDevice device(root_);
      std::string result = device.Start(wiredServer);
      return result.empty() ? body(device) : result;
    });
    EXPECT_EQ(failure, "") << "commands:\n"
                           << root_.Read("/var/log/commands") << "agent:\n"
                           << root_.Read("/var/log/wifi_agent") << "router script:\n"
                           << root_.Read("/var/log/wifi_nat") << "router DHCP server:\n"
                           << root_.Read("/var/run/wifi_nat/dnsmasq.log") << "daemon log (tail):\n"
                           << Tail(root_.Read("/var/log/messages"));
  }
  static std::string Tail(const std::string &text) {
    return text.size() > 12000 ? text.substr(text.size() - 12000) : text;
  }
  // Changes the stored setting and tells nobody: a running daemon has to be notified with
  // Section5Changed() afterwards.
  static void SetNet(int key, int value) { cfg_set_int(CONFIG_SECTION_NETWORK, key, value); }
  // The router script's lines in the command journal, in the daemon's order.
  std::vector<std::string> ScriptRuns() const {
    std::vector<std::string> runs;
    for (const std::string &line : root_.Lines("/var/log/commands")) {
      if (line.find("wifi_nat.sh") != std::string::npos) runs.push_back(line);
    }
    return runs;
  }

  TempRoot root_;
};

// One long run through wired, Wi-Fi, bad reports, disconnect and wired again. Each phase starts
// from the state the previous one left, so the order matters.
TEST_F(WifiE2eTest, WiredToWifiLeasesOnWlan0AndBackToWiredLeasesOnBr0) {
  RunDevice(true, [&](WifiDevice &device) -> std::string {
    RETURN_IF_FAILED(device.WaitForLease("br0", R"(10\.77\.0\.\d+)", 0));

    // The user picks the access point and switches to Wi-Fi.
    cfg_set_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_SSID, kApSsid);
    cfg_set_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_KEY, "lab-key");
    SetNet(CONFIG_KEY_WIFI_ENC_MODE, 3);
    SetNet(CONFIG_KEY_LINK_TYPE, 1);
    // The link-local fallback armed on the wired port beside Wi-Fi.
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_APIPA_OCTET3, 5);
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_APIPA_OCTET4, 7);
    // Counted before the change is announced; otherwise a quick first state of the Wi-Fi phase
    // would be taken for an old one.
    size_t states = device.States().size();
    device.Section5Changed();
    RETURN_IF_FAILED(device.WaitForLease("wlan0", R"(10\.88\.0\.(5\d|60))", states));
    // On br0 it is reported only as the secondary port's state; the main
    // state and 29/21 stay with Wi-Fi.
    REQUIRE(WaitFor([&] { return device.SecondaryStates() == std::vector<int>{NETWORK_STATE_UP}; }, kWaitMs),
            "secondary states " + ::testing::PrintToString(device.SecondaryStates()));
    REQUIRE(Output("ip -o -4 addr show dev br0").find(" 169.254.105.7/16 ") != std::string::npos,
            "br0: " + Output("ip -o -4 addr show dev br0"));
    REQUIRE(Matches(StatusText(STATUS_KEY_IP), R"(10\.88\.0\.(5\d|60))") && device.States().back() == NETWORK_STATE_UP,
            "29/21 " + StatusText(STATUS_KEY_IP) + ", states " + ::testing::PrintToString(device.States()));
    REQUIRE(device.AgentPid() > 0, "agent not started");
    // 264 bytes are one whole WpaConnectInfo: 128 for the key, 128 for the SSID and two integers
    // of 4 bytes.
    REQUIRE(device.AgentLog().find("0x380001 0 0 from=4 len=264 ssid=LabAP") != std::string::npos,
            "no connect request to the agent");
    std::vector<int> s = device.States();
    // Cuts off the states of the wired phase. For a run such as 0, 3, 1 the first has to be "down"
    // and the last but one "obtaining". A single entry would be the final "up", so the first test
    // fails before the index size - 2 is used.
    std::vector<int> wifi(s.begin() + static_cast<long>(states), s.end());
    REQUIRE(wifi.front() == NETWORK_STATE_DOWN && wifi[wifi.size() - 2] == NETWORK_STATE_OBTAINING,
            "0 on entering Wi-Fi mode, then 3 and 1: " + ::testing::PrintToString(wifi));
    REQUIRE(StatusText(STATUS_KEY_GATEWAY) == "10.88.0.1", "29/23 " + StatusText(STATUS_KEY_GATEWAY));
    // Both the panel and the aux peer have to receive the connected report, and with the SSID of
    // the access point.
    for (FrameListener *to : {&device.panel(), &device.peer()}) {
      bool connected = WaitFor([&] {
        for (const Forwarded &r : device.Reports(*to)) {
          if (r.status == kWpaStateConnected && r.ssid == kApSsid) return true;
        }
        return false;
      });
      REQUIRE(connected, "connected not forwarded");
    }

    // Short, refused and forged reports: logged, nothing forwarded, still up.
    size_t forwarded = device.Reports(device.panel()).size() + device.Reports(device.peer()).size();
    // 200 hex digits are 100 bytes, fewer than the 196 of a WpaStatus, hence the text "status
    // report of 100 bytes" in the daemon log.
    device.Control("send 370001 " + std::string(200, '0'));
    device.Control("send 370002");
    // The agent is given the SSID with the four characters \x00 in it; the zero byte they stand
    // for is what gets this report refused.
    device.Control("status 2 Lab\\x00AP");
    // A report of the right size with the state in the low byte at offset 0 and the SSID at offset
    // 68. Only the sender is wrong, so it tests the check of the sender's id and not the length
    // check.
    std::string forged(sizeof(WpaStatus), '\0');
    forged[0] = kWpaStateConnected;
    forged.replace(68, 4, "Evil");
    ipc_send(IPC_ID_LINKWARDEN, MSG_WPA2N_REPORT_STATUS, 0, 0, forged.data(), static_cast<int>(forged.size()));
    bool logged = WaitFor(
        [&] {
          std::string log = device.DaemonLog();
          return log.find("status report of 100 bytes") != std::string::npos &&
                 log.find("scan report without text") != std::string::npos &&
                 log.find("stands for a zero byte") != std::string::npos &&
                 log.find("msg 0x370001 from id 2, expected from id 70") != std::string::npos;
        },
        kWaitMs);
    REQUIRE(logged, "short and forged reports not logged");
    REQUIRE(device.DaemonRuns(), "daemon ended");
    // Marker frames end the stretch to be counted: the reports are compared after waiting for the
    // marker to be the newest frame at both listeners.
    ipc_send(IPC_ID_PANELAPP, 0x7E0003, 0, 0, nullptr, 0);
    ipc_send(IPC_ID_AUX_PEER, 0x7E0003, 0, 0, nullptr, 0);
    WaitFor([&] { return device.panel().Frames().back().id == 0x7E0003 && device.peer().Frames().back().id == 0x7E0003; });
    REQUIRE(device.Reports(device.panel()).size() + device.Reports(device.peer()).size() == forwarded,
            "a bad report was forwarded");
    REQUIRE(StatusText(STATUS_KEY_NETWORK_STATE) == "1", "29/19 changed");

    // Disconnect: the agent answers "disconnected", state 0.
    cfg_set_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_SSID, kApSsid);
    SetNet(CONFIG_KEY_WIFI_ACTION, 1);
    device.Section5Changed();
    REQUIRE(WaitFor([&] { return device.AgentLog().find("0x380002 0 0 from=4 len=264 ssid=LabAP") != std::string::npos; },
                    kWaitMs),
            "no disconnect request");
    REQUIRE(WaitFor(
                [&] {
                  // The report to the peer, the state sent to the panel and the stored state
                  // change separately, so the wait ends only when all three say "down".
                  std::vector<Forwarded> r = device.Reports(device.peer());
                  return !r.empty() && r.back().status == kWpaStateDisconnected &&
                         device.States().back() == NETWORK_STATE_DOWN &&
                         cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1) == NETWORK_STATE_DOWN;
                },
                kWaitMs),
            "not down after the disconnect: " + ::testing::PrintToString(device.States()));
    // The daemon empties the SSID setting itself once the disconnect request is sent.
    REQUIRE(CfgText(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_SSID).empty(), "5/13 not emptied");

    // Back to wired: the agent is stopped, wlan0 down, br0 leases again.
    pid_t agent = device.AgentPid();
    SetNet(CONFIG_KEY_LINK_TYPE, 0);
    states = device.States().size();
    device.Section5Changed();
    RETURN_IF_FAILED(device.WaitForLease("br0", R"(10\.77\.0\.(5\d|60))", states));
    REQUIRE(WaitFor([&] { return Gone(agent); }, kWaitMs), "the agent still runs");
    std::string journal = root_.Read("/var/log/commands");
    // The two commands are searched as neighbouring lines, which also fixes their order: wlan0
    // goes down first, then br0 comes up.
    REQUIRE(journal.find("ifconfig wlan0 down\nifconfig br0 up\n") != std::string::npos, "wlan0 not taken down");
    return "";
  });
}

// The settings are written before the daemon starts, so no change is announced; it has to enter
// router mode from the stored values alone.
TEST_F(WifiE2eTest, RouterModeServesThePcPortUntilStopped) {
  cfg_set_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_SSID, kApSsid);
  SetNet(CONFIG_KEY_LINK_TYPE, 1);
  SetNet(CONFIG_KEY_PC_PORT_TYPE, 0);
  SetNet(CONFIG_KEY_ROUTER_ENABLE, 1);
  RunDevice(false, [&](WifiDevice &device) -> std::string {
    RETURN_IF_FAILED(device.WaitForLease("wlan0", R"(10\.88\.0\.(5\d|60))", 0));
    std::string script = root_.Host("/pc/bound.sh");
    // udhcpc calls this script with the event as first argument. On "bound" it saves the address;
    // the final exit 0 hides the failed test on the other events.
    root_.Write("/pc/bound.sh", "#!/bin/sh\n[ \"$1\" = bound ] && echo \"$ip\" > " + root_.Host("/pc/lease") + "\nexit 0\n");
    chmod(script.c_str(), 0755);
    // -n makes udhcpc fail when no lease comes and -q makes it quit after one, so the exit code
    // alone tells the result. -t 4 and -T 2 limit it to four requests, two seconds apart.
    const std::vector<std::string> client = {"udhcpc", "-n", "-q", "-f", "-t", "4", "-T", "2", "-i", "pcpeer", "-s", script};
    REQUIRE(device.pc().RunInPeer(client) == 0, "no lease for the PC");
    std::string lease = root_.Read("/pc/lease");
    // 10.0.0.x belongs to neither the wired lab nor the access point, so the address can only come
    // from the router's own DHCP server. The newline is the one echo wrote.
    REQUIRE(Matches(lease, R"(10\.0\.0\.\d+\n)"), "PC lease <" + lease + ">");

    ipc_send(IPC_ID_LINKWARDEN, MSG_P2N_STOP_DHCP_SERVER, 0, 0, nullptr, 0);
    // The daemon starts the scripts in the background in this order; the
    // first stop and the start may log theirs in either.
    const std::vector<std::string> runs = {"/app/scripts/wifi_nat.sh stop&", "/app/scripts/wifi_nat.sh start&",
                                           "/app/scripts/wifi_nat.sh stop&"};
    REQUIRE(WaitFor([&] { return ScriptRuns() == runs; }, kWaitMs),
            "router scripts run: " + ::testing::PrintToString(ScriptRuns()));
    REQUIRE(WaitFor(
                [&] {
                  // Accepts both stop, start, stop and start, stop, stop: three entries, a single
                  // start, and a stop at the end.
                  std::vector<std::string> log = root_.Lines("/var/log/wifi_nat");
                  return log.size() == 3 && std::count(log.begin(), log.end(), "start") == 1 && log.back() == "stop";
                },
                kWaitMs),
            "router script not stopped: " + root_.Read("/var/log/wifi_nat"));
    REQUIRE(WaitFor([&] { return !std::ifstream(root_.Host("/var/run/wifi_nat/dnsmasq.pid")).good(); }, kWaitMs),
            "router DHCP server still runs");
    unlink(root_.Host("/pc/lease").c_str());
    // The same client has to fail now, which shows that the PC port is no longer served and not
    // just that a pid file has gone.
    REQUIRE(device.pc().RunInPeer(client) != 0, "a lease without the router");
    return "";
  });
}

}  // namespace
