// Texts from hostile peers that reach the real daemon's log lines: an SSID
// with CR/LF in the Wi-Fi agent's status report (raw, and as the agent's
// escapes) and a DHCP option value with line breaks from a real dnsmasq.
// Every line of the capture still starts with the level digit and the
// program's prefix; the provisioning file is as without the logger's
// escaping.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "cfg.h"
#include "config_keys.h"
#include "daemon_path.h"
#include "daemon_process.h"
#include "lan_test.h"
#include "netns_lab.h"
#include "require.h"
#include "temp_root.h"
#include "wifi_agent_path.h"
#include "wpa_records.h"

namespace {

constexpr int kWaitMs = 20000;
const char kForged[] = "4 linkwarden pid1,tid1,l4: forged";

std::string Hex(const std::string &bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) hex += {kDigits[c >> 4], kDigits[c & 0xF]};
  return hex;
}

class LogForgeryE2eTest : public LanE2eTest {
 protected:
  // br0 over eth0, its far end in a peer namespace.
  std::string Bridge(DhcpLab *lan) {
    RETURN_IF_FAILED(lan->Setup());
    for (const char *step : {"ip link add br0 type bridge", "ip link set eth0 master br0", "ip link set br0 up"}) {
      REQUIRE(system(step) == 0, step);
    }
    return "";
  }

  std::string StartDaemon() {
    unsetenv("DEVCTRL_LAN_PORT");
    REQUIRE(daemon_.Start({"linkwarden", "-l", "7"}), "daemon not started");
    return "";
  }

  std::string Capture() const { return root_.Read("/var/log/messages"); }
  bool Logged(const std::string &text) const { return Capture().find(text) != std::string::npos; }

  // Each line is a whole log line; an empty one follows a text that ends
  // in its own newline.
  std::string EveryLineIsALogLine() const {
    const std::regex line_start(R"([0-7] [a-z_]+ pid\d+,tid\d+,l[0-7]: .*)");
    std::string capture = Capture();
    size_t start = 0;
    for (size_t end; (end = capture.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = capture.substr(start, end - start);
      REQUIRE(line.empty() || std::regex_match(line, line_start), "not a log line: <" + line + ">");
    }
    REQUIRE(capture.find(std::string("\n") + kForged) == std::string::npos, "a forged line");
    return "";
  }

  DaemonProcess daemon_{DaemonPath()};
};

TEST_F(LogForgeryE2eTest, SsidWithLineBreaksStaysInsideItsLine) {
  for (const char *dir : {"/ap", "/app/scripts", "/app/bin"}) root_.MakeDir(dir);
  for (const char *name : {"wpa.sh", "wifi_nat.sh"}) {
    std::ifstream in(std::string(WIFI_SCRIPTS_DIR) + "/" + name);
    root_.Write(std::string("/app/scripts/") + name, std::string(std::istreambuf_iterator<char>(in), {}));
    chmod(root_.Host(std::string("/app/scripts/") + name).c_str(), 0755);
  }
  symlink(WIFI_AGENT_PATH, root_.Host("/app/bin/wifi_agent").c_str());
  cfg_set_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIFI_SSID, "LabAP");
  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 1);
  std::string failure = RunInSandbox([&]() -> std::string {
    DhcpLab lan(root_.Host("/lab"), "eth0", "lanpeer");
    DhcpLab ap(root_.Host("/ap"), "wlan0", "appeer", "10.88.0.1/24");
    RETURN_IF_FAILED(Bridge(&lan));
    RETURN_IF_FAILED(ap.Setup());
    RETURN_IF_FAILED(ap.StartServer("10.88.0.50,10.88.0.60", {"--dhcp-option=3,10.88.0.1"}));
    RETURN_IF_FAILED(StartDaemon());
    REQUIRE(WaitFor([&] { return Logged("last ssid=LabAP,status=2"); }, kWaitMs), "never connected");

    // From id 70: the agent's escapes, and the raw bytes in its record.
    WpaStatus raw = {};
    raw.nStatus = 1;
    snprintf(raw.szSsid, sizeof raw.szSsid, "Raw\r\n%s", kForged);
    std::ofstream(root_.Host("/var/run/wifi_agent.ctl"), std::ios::app)
        << "status 1 Esc\\r\\n" << kForged << "\n"
        << "send 370001 " << Hex(std::string(reinterpret_cast<const char *>(&raw), sizeof raw)) << "\n";
    for (const char *ssid : {"Esc", "Raw"}) {
      std::string line = std::string("cur wpa[ssid=") + ssid + "\\r\\n" + kForged +
                         ",status=1] last wpa[ssid=LabAP,status=2]. ignore.";
      REQUIRE(WaitFor([&] { return Logged(line); }, kWaitMs), "no warning for " + std::string(ssid));
    }
    return EveryLineIsALogLine();
  });
  EXPECT_EQ(failure, "") << Capture();
}

TEST_F(LogForgeryE2eTest, OptionValueWithLineBreaksStaysInsideItsLine) {
  cfg_set_int(CONFIG_SECTION_PROVISIONING, CONFIG_KEY_DHCP_CUSTOM_OPTION, 200);
  const std::string value = std::string("x\r\nOption66=evil\n[DHCP]");
  std::string failure = RunInSandbox([&]() -> std::string {
    DhcpLab lan(root_.Host("/lab"), "eth0", "lanpeer");
    RETURN_IF_FAILED(Bridge(&lan));
    std::string bytes;
    for (unsigned char c : value) bytes += (bytes.empty() ? "" : ":") + Hex(std::string(1, static_cast<char>(c)));
    RETURN_IF_FAILED(lan.StartServer("10.77.0.50,10.77.0.60", {"--dhcp-option=3,10.77.0.1", "--dhcp-option=200," + bytes}));
    RETURN_IF_FAILED(StartDaemon());
    REQUIRE(WaitFor([&] { return root_.Read("/tmp/provagent_url") == "[DHCP]\n200=xOption66=evil[DHCP]\n"; }, kWaitMs),
            "provisioning file <" + root_.Read("/tmp/provagent_url") + ">");
    REQUIRE(Logged("Custom Option: 200, 23, x\\r\\nOption66=evil\\n[DHCP]\n"), "no option line");
    REQUIRE(Logged("option 200 written without its control bytes."), "no warning");
    return EveryLineIsALogLine();
  });
  EXPECT_EQ(failure, "") << root_.Read("/lab/dnsmasq.log") << Capture();
}

}  // namespace
