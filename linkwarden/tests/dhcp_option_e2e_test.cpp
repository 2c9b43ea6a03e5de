// DHCP options from a real server (dnsmasq, in a peer namespace) reach the
// real daemon: 43, 66 and the custom code of section 4 go into the
// provisioning file, with one "file ready" frame to the provisioning
// agent's stand-in per key written; the panel's request for option 120 is
// answered with the two servers, in either encoding of the option.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cfg.h"
#include "config_keys.h"
#include "daemon_path.h"
#include "daemon_process.h"
#include "frame_listener.h"
#include "ipc.h"
#include "lan_test.h"
#include "linkwarden_msg.h"
#include "netns_lab.h"
#include "require.h"
#include "provagent_path.h"
#include "temp_root.h"

namespace {

constexpr int kWaitMs = 20000;
constexpr int kCustomCode = 200;
constexpr int kSipServersRequest = 0x178;  // the panel's code: its low byte is 120
const char kUrl[] = "/tmp/provagent_url";
const char kReadyLine[] = "provagent: recv msg 0x180001 from 4,";

const std::vector<std::string> kAddressOptions = {
    "--dhcp-option=3,10.77.0.1",
    "--dhcp-option=43,http://10.77.0.1/prov",
    "--dhcp-option=66,tftp.lan",
    "--dhcp-option=200,custom-200",  // sent only because the client asks for it
    "--dhcp-option=120,10.77.0.5,10.77.0.6"};
// The same, but another 43 and option 120 as names, which the client
// is not asked to take: forced.
const std::vector<std::string> kNameOptions = {
    "--dhcp-option=3,10.77.0.1",
    "--dhcp-option=43,http://10.77.0.1/prov2",
    "--dhcp-option=66,tftp.lan",
    "--dhcp-option=200,custom-200",
    "--dhcp-option-force=120,sip.example.com,sip2.example.com"};

class DhcpOptionE2eTest : public LanE2eTest {
 protected:
  // br0 over eth0, the server on eth0's far end, the agent's stand-in and
  // the daemon.
  std::string StartDevice(DhcpLab *lab) {
    RETURN_IF_FAILED(lab->Setup());
    const std::vector<std::vector<std::string>> bridge = {
        {"ip", "link", "add", "br0", "type", "bridge"},
        {"ip", "link", "set", "eth0", "master", "br0"},
        {"ip", "link", "set", "br0", "up"}};
    for (const auto &argv : bridge) REQUIRE(RunProgram(argv) == 0, "bridge: " + argv[3]);
    RETURN_IF_FAILED(lab->StartServer("10.77.0.50,10.77.0.60", kAddressOptions));
    REQUIRE(agent_.Start({"provagent"}) && WaitFor([&] { return Logged("provagent: listening") == 1; }),
            "no provisioning agent");
    unsetenv("DEVCTRL_LAN_PORT");
    REQUIRE(daemon_.Start({"linkwarden", "-l", "7"}), "daemon not started");
    return "";
  }

  int Logged(const std::string &text) const {
    int n = 0;
    for (const auto &line : root_.Lines("/var/log/messages")) n += line.find(text) != std::string::npos;
    return n;
  }

  bool LoggedAfterLastReady(const std::string &text) const {
    bool after = false;
    for (const auto &line : root_.Lines("/var/log/messages")) {
      if (line.find(kReadyLine) != std::string::npos) after = false;
      if (line.find(text) != std::string::npos) after = true;
    }
    return after;
  }

  // The daemon's answer to one request of the panel for option 120.
  std::string AskSipServers(FrameListener *panel, int request, const std::string &first,
                            const std::string &second) {
    ipc_send(IPC_ID_LINKWARDEN, MSG_P2N_GET_DHCP_OPTION, request, kSipServersRequest, nullptr, 0);
    std::vector<std::string> texts;
    bool answered = WaitFor(
        [&] {
          texts.clear();
          for (const Frame &f : panel->Frames()) {
            if (f.id == static_cast<int>(MSG_N2P_OUTBOUND_PROXY) && f.param1 == request &&
                f.param2 == static_cast<int>(texts.size()) && f.data.size() == 256) {
              texts.push_back(f.data.c_str());
            }
          }
          return texts.size() >= 2;
        },
        kWaitMs);
    REQUIRE(answered, "request " + std::to_string(request) + " not answered");
    REQUIRE(texts == (std::vector<std::string>{first, second}),
            "answer " + ::testing::PrintToString(texts));
    return "";
  }

  // Asks the client for a renewal and waits until the daemon has seen the
  // options of the renewed lease (200 is the last one handed over).
  std::string Renew() {
    std::string text = root_.Read("/var/run/udhcpc.br0.pid");
    pid_t client = static_cast<pid_t>(atoi(text.c_str()));
    int seen = Logged("Custom Option: 200,");
    // Two leases' options within a second are more lines of one call site
    // than the logger lets through in that second.
    usleep(1100 * 1000);
    REQUIRE(client > 0 && kill(client, SIGUSR1) == 0, "no client to renew");
    REQUIRE(WaitFor([&] { return Logged("Custom Option: 200,") > seen; }, kWaitMs),
            "no renewal: " + root_.Read("/lab/dnsmasq.log"));
    return "";
  }

  std::string Run() {
    cfg_set_int(CONFIG_SECTION_PROVISIONING, CONFIG_KEY_DHCP_CUSTOM_OPTION, kCustomCode);
    DhcpLab lab(root_.Host("/lab"), "eth0", "lanpeer");
    FrameListener panel(IPC_ID_PANELAPP);
    ipc_register(IPC_ID_PANELAPP);  // the requests come from the panel
    RETURN_IF_FAILED(StartDevice(&lab));

    const std::string first_file =
        "[DHCP]\nOption43=http://10.77.0.1/prov\nOption66=tftp.lan\n200=custom-200\n";
    REQUIRE(WaitFor([&] { return root_.Read(kUrl) == first_file; }, kWaitMs),
            "provisioning file <" + root_.Read(kUrl) + ">");
    REQUIRE(WaitFor([&] { return Logged(kReadyLine) == 3; }), "ready frames: " +
                                                                   std::to_string(Logged(kReadyLine)));
    // Each ready frame makes the agent log the file as it then reads it;
    // after the last one it holds the custom line.
    REQUIRE(WaitFor([&] { return LoggedAfterLastReady("provagent: /tmp/provagent_url: 200=custom-200"); }),
            "agent did not read it");
    RETURN_IF_FAILED(AskSipServers(&panel, 17, "10.77.0.5", "10.77.0.6"));

    // A renewal with the same options writes nothing.
    RETURN_IF_FAILED(Renew());
    REQUIRE(root_.Read(kUrl) == first_file, "file changed: " + root_.Read(kUrl));
    REQUIRE(Logged(kReadyLine) == 3, "ready frames after renewal: " +
                                         std::to_string(Logged(kReadyLine)));

    // Other options on the same lease: 43 is written again, 120 is names.
    lab.StopServer();
    RETURN_IF_FAILED(lab.StartServer("10.77.0.50,10.77.0.60", kNameOptions));
    RETURN_IF_FAILED(Renew());
    REQUIRE(WaitFor([&] { return Logged(kReadyLine) == 4; }),
            "ready frames after the change: " + std::to_string(Logged(kReadyLine)));
    REQUIRE(root_.Read(kUrl) ==
                "[DHCP]\nOption43=http://10.77.0.1/prov2\nOption66=tftp.lan\n200=custom-200\n",
            "changed file <" + root_.Read(kUrl) + ">");
    return AskSipServers(&panel, 18, "sip.example.com", "sip2.example.com");
  }

  // Both started and stopped inside the sandbox.
  DaemonProcess daemon_{DaemonPath()};
  DaemonProcess agent_{PROVAGENT_PATH};
};

TEST_F(DhcpOptionE2eTest, OptionsReachTheFileTheAgentAndThePanel) {
  std::string failure = RunInSandbox([&]() -> std::string {
    std::string result = Run();
    daemon_.Stop();
    agent_.Stop();
    return result;
  });
  EXPECT_EQ(failure, "") << "dnsmasq log:\n"
                         << root_.Read("/lab/dnsmasq.log") << "log:\n"
                         << root_.Read("/var/log/messages").substr(0, 20000);
}

}  // namespace
