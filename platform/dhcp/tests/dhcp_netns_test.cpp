// The engine against a real DHCP server (dnsmasq) across a veth pair, in
// network namespaces of the test's own; and static_ip_start applied for real.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "dhcp_engine.h"
#include "dhcp_event_helper.h"
#include "netns_lab.h"
#include "temp_root.h"

namespace {

using Bytes = std::string;

struct Lease {
  std::string ip, mask, gateway, dns;
};

// What the engine's callbacks saw; the engine calls them on its own thread.
struct Seen {
  // Guards the other fields, which the callbacks write while the test body polls and reads them.
  // It is not recursive, so a body that holds it must not call LeaseCount, LastLease or anything
  // that runs a callback on the same thread.
  std::mutex mutex;
  std::vector<Lease> leases;
  std::vector<std::pair<std::string, std::string>> dns;
  std::map<int, Bytes> options;
  int option_calls = 0;
  // Starts true and is and-ed with the check of each value, so one value without its closing zero
  // leaves it false.
  bool options_terminated = true;
  int naks = 0;
  int renew_failures = 0;
} g_seen;

std::string Text(const char *s) { return s ? s : "(null)"; }

void OnIp(const char *ip, const char *mask, const char *gateway, const char *dns) {
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  g_seen.leases.push_back({Text(ip), Text(mask), Text(gateway), Text(dns)});
}

// Reads a length byte, that many value bytes, then a zero. For "boot.cfg" value[0] is 8, the text
// is in value[1] to value[8] and the zero is value[9]. The copy goes by the length because a value
// may itself contain zeros, as option 120 does.
void OnOption(int code, char *value) {
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  auto len = static_cast<unsigned char>(value[0]);
  g_seen.options[code] = Bytes(value + 1, len);
  g_seen.options_terminated = g_seen.options_terminated && value[1 + len] == '\0';
  g_seen.option_calls++;
}

void OnDns(const char *dns1, const char *dns2) {
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  g_seen.dns.emplace_back(Text(dns1), Text(dns2));
}

void OnNak() {
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  g_seen.naks++;
}

void OnRenewFailed() {
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  g_seen.renew_failures++;
}

DhcpCallbacks g_callbacks{OnOption, OnIp};

size_t LeaseCount() {
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  return g_seen.leases.size();
}

Lease LastLease() {
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  return g_seen.leases.empty() ? Lease{} : g_seen.leases.back();
}

// Leaves the enclosing function with a failure text instead of using a gtest assertion: the bodies
// run in a forked child, and a gtest failure recorded there would not reach the parent's results.
// The text is built only when cond is false.
#define REQUIRE(cond, what)                          \
  do {                                               \
    if (!(cond)) return std::string("failed: ") + what; \
  } while (0)

std::string Describe(const Lease &l) {
  return l.ip + " " + l.mask + " " + l.gateway + " " + l.dns;
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives -1 when the pid file is missing or empty. Callers must check for a value above 0 before
// kill, because kill takes 0 and -1 to mean whole sets of processes.
pid_t ClientPid(const TempRoot &root) {
  std::string text = ReadFile(root.Host("/var/run/udhcpc.dev0.pid"));
  return text.empty() ? -1 : static_cast<pid_t>(atoi(text.c_str()));
}

// Each test body runs in a child process made by RunInNetns. The child starts with a copy of
// g_seen that no callback has touched, which is why tests can wait for exact counts, such as one
// lease, without resetting anything.
class DhcpNetnsTest : public ::testing::Test {
 protected:
  // Registers the callbacks in the parent, before RunLab forks, so the child inherits them. A skip
  // returns from here at once and the test body does not run.
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    if (system("command -v dnsmasq >/dev/null && test -x /sbin/udhcpc") != 0) {
      GTEST_SKIP() << "dnsmasq or udhcpc missing";
    }
    root_.MakeDir("/lab");
    register_dhcp_nak_callback(OnNak);
    register_dhcp_renew_failed_callback(OnRenewFailed);
    register_dns_callback(OnDns);
  }

  // Runs body in the device namespace with a lab around it; the engine is
  // always ended before the lab goes.
  void RunLab(const std::function<std::string(DhcpLab &)> &body) {
    std::string lab_dir = root_.Host("/lab");
    EXPECT_EQ(RunInNetns([&]() -> std::string {
                setenv("DEVICE_SANDBOX", "1", 1);
                DhcpLab lab(lab_dir);
                std::string failure = lab.Setup();
                // A failed Setup skips the body but not the stop and end calls below. Their
                // results are ignored, since the engine may not be running at that point.
                if (failure.empty()) failure = body(lab);
                dhcp_stop();
                dhcp_end();
                return failure;
              }),
              "")
        << "dnsmasq log:\n"
        << ReadFile(lab_dir + "/dnsmasq.log");
  }

  TempRoot root_;
};

const std::vector<std::string> kServerOptions = {
    "--dhcp-option=3,10.77.0.1",           "--dhcp-option=6,10.77.0.2,10.77.0.3",
    "--dhcp-option=43,prov.example:8080",  "--dhcp-option=66,tftp.example",
    "--dhcp-option=120,10.77.0.9,10.77.0.10", "--dhcp-option=200,custom val",
    "--dhcp-option=67,boot.cfg"};

TEST_F(DhcpNetnsTest, LeaseAndOptionsReachTheCallbacks) {
  RunLab([&](DhcpLab &lab) -> std::string {
    std::string failure = lab.StartServer("10.77.0.50,10.77.0.60", kServerOptions);
    if (!failure.empty()) return failure;
    unsigned char custom[] = {200, 67};  // 67: the client exports it by name
    // Comes before the start, with no lease to answer from, so 0 codes are found. The codes must
    // still show up later on the client's command line and among the lease's options.
    REQUIRE(dhcp_get_option(custom, 2) == 0, "remembering codes 200 and 67");
    REQUIRE(dhcp_init(kDeviceIf, 16, 1, 3, 1, &g_callbacks) == 0, "dhcp_init");
    REQUIRE(dhcp_start() == 0, "dhcp_start");
    REQUIRE(WaitFor([] { return LeaseCount() == 1; }, 10000), "no lease");

    Lease lease = LastLease();
    REQUIRE(lease.ip.rfind("10.77.0.", 0) == 0 && lease.mask == "255.255.255.0" &&
                lease.gateway == "10.77.0.1" && lease.dns == "10.77.0.2",
            "lease " + Describe(lease));
    // Only the lease was waited for. This file, the DNS callback and the options are checked
    // without further waiting, so the engine has to finish them before it calls OnIp.
    REQUIRE(ReadFile(root_.Host("/etc/resolv.conf")) == "nameserver 10.77.0.2\nnameserver 10.77.0.3\n",
            "the lease's DNS servers are not the system's");
    std::unique_lock<std::mutex> lock(g_seen.mutex);
    REQUIRE(g_seen.dns.size() == 1 && g_seen.dns[0].first == "10.77.0.2" &&
                g_seen.dns[0].second == "10.77.0.3",
            "dns callback");
    REQUIRE(g_seen.options[43] == "prov.example:8080", "option 43: " + g_seen.options[43]);
    REQUIRE(g_seen.options[66] == "tftp.example", "option 66");
    REQUIRE(g_seen.options[120] == Bytes("\1\12\115\0\11\12\115\0\12", 9), "option 120");
    REQUIRE(g_seen.options[200] == "custom val", "option 200 (asked for through get_option)");
    REQUIRE(g_seen.options[67] == "boot.cfg", "option 67 (asked for through get_option)");
    REQUIRE(g_seen.options_terminated, "a zero byte after each value");

    // On demand: answered on this thread before the call returns.
    g_seen.options.clear();
    // Released before the call below: dhcp_get_option runs OnOption on this thread, and OnOption
    // takes the same mutex, so holding it would deadlock.
    lock.unlock();
    unsigned char codes[] = {43, 150};
    REQUIRE(dhcp_get_option(codes, 2) == 1, "one of two codes in the lease");
    lock.lock();
    REQUIRE(g_seen.options.size() == 1 && g_seen.options[43] == "prov.example:8080",
            "option 43 on demand");
    lock.unlock();

    std::string journal = ReadFile(root_.Host("/var/log/commands"));
    REQUIRE(journal.find("udhcpc -f -B -i dev0 ") == 0, "journal: " + journal);
    REQUIRE(journal.find("-O 43 -O 66 -O 120 -O 67 -O 200\n") != std::string::npos,
            "journal: " + journal);
    return "";
  });
}

TEST_F(DhcpNetnsTest, RefusedRenewalCallsOnlyTheNakCallback) {
  RunLab([&](DhcpLab &lab) -> std::string {
    std::string failure = lab.StartServer("10.77.0.50,10.77.0.60", kServerOptions);
    if (!failure.empty()) return failure;
    REQUIRE(dhcp_init(kDeviceIf, 16, 1, 3, 1, &g_callbacks) == 0, "dhcp_init");
    REQUIRE(dhcp_start() == 0, "dhcp_start");
    REQUIRE(WaitFor([] { return LeaseCount() == 1; }, 10000), "no lease");
    // What the daemon does with a lease, so that the renewal can go out.
    REQUIRE(RunProgram({"ip", "addr", "add", LastLease().ip + "/24", "dev", kDeviceIf}) == 0,
            "address not set");

    // A server that knows nothing of the lease and is the only one here.
    lab.StopServer();
    // The new range leaves out .50 to .60, so the address the client holds cannot be confirmed; an
    // authoritative dnsmasq answers such a request with a NAK instead of staying silent.
    failure = lab.StartServer("10.77.0.100,10.77.0.110", {"--dhcp-authoritative"});
    if (!failure.empty()) return failure;
    pid_t client = ClientPid(root_);
    REQUIRE(client > 0 && kill(client, SIGUSR1) == 0, "renewal not asked for");
    REQUIRE(WaitFor(
                [] {
                  std::lock_guard<std::mutex> lock(g_seen.mutex);
                  return g_seen.naks == 1;
                },
                10000),
            "no NAK callback");
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    REQUIRE(g_seen.renew_failures == 0, "a NAK is not a failed renewal");
    return "";
  });
}

TEST_F(DhcpNetnsTest, StopAndEndLetANewInitStartAgain) {
  RunLab([&](DhcpLab &lab) -> std::string {
    std::string failure = lab.StartServer("10.77.0.50,10.77.0.60", kServerOptions);
    if (!failure.empty()) return failure;
    REQUIRE(dhcp_init(kDeviceIf, 16, 1, 3, 1, &g_callbacks) == 0, "dhcp_init");
    REQUIRE(dhcp_start() == 0, "dhcp_start");
    REQUIRE(dhcp_start() == -1, "a second start while running");
    REQUIRE(WaitFor([] { return LeaseCount() == 1; }, 10000), "no lease");
    pid_t client = ClientPid(root_);
    REQUIRE(client > 0, "no pid file");

    REQUIRE(dhcp_stop() == 0, "dhcp_stop");
    // Signal 0 sends nothing and only tests whether the process exists. An exited process that has
    // not been reaped still counts as existing, so the client must be reaped by the time dhcp_stop
    // returns.
    REQUIRE(kill(client, 0) != 0, "client still there after dhcp_stop");
    REQUIRE(dhcp_end() == 0, "dhcp_end");
    std::string sock = root_.Host("/var/run/dhcp_engine/" + std::to_string(getpid()) + ".sock");
    REQUIRE(access(sock.c_str(), F_OK) != 0, "socket left after dhcp_end");

    REQUIRE(dhcp_init(kDeviceIf, 16, 1, 3, 1, &g_callbacks) == 0, "second dhcp_init");
    REQUIRE(dhcp_start() == 0, "second dhcp_start");
    REQUIRE(WaitFor([] { return LeaseCount() == 2; }, 10000), "no second lease");
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    REQUIRE(g_seen.naks == 0 && g_seen.renew_failures == 0, "stopping reported a failure");
    return "";
  });
}

// Runs the real event helper as the client would, with the given values.
int SendEvent(const TempRoot &root, const std::string &event, const std::string &token,
              const std::vector<std::string> &values) {
  std::string sock = root.Host("/var/run/dhcp_engine/" + std::to_string(getpid()) + ".sock");
  // env -i empties the environment, then takes words with an equals sign as variables up to the
  // first word without one, which is the command. The values must therefore stand before the
  // helper's path.
  std::vector<std::string> argv = {"env", "-i", "DHCP_ENGINE_SOCKET=" + sock,
                                   "DHCP_ENGINE_TOKEN=" + token};
  argv.insert(argv.end(), values.begin(), values.end());
  argv.push_back(DHCP_EVENT_HELPER);
  argv.push_back(event);
  return RunProgram(argv);
}

TEST_F(DhcpNetnsTest, HelperEventsAreCheckedAndMapped) {
  RunLab([&](DhcpLab &) -> std::string {
    // The client gives up at once on a missing interface and sends nothing;
    // the events below stand in for its own. Its run is the session's first,
    // token 1.
    REQUIRE(dhcp_init("nosuch0", 16, 1, 3, 1, &g_callbacks) == 0, "dhcp_init");
    REQUIRE(dhcp_start() == 0, "dhcp_start");
    const std::vector<std::string> lease = {"interface=nosuch0", "ip=10.9.0.7",
                                            "subnet=255.255.0.0", "router=10.9.0.1",
                                            "opt43=6869", "HOME=/root"};
    auto leases_become = [](size_t n) { return WaitFor([n] { return LeaseCount() == n; }); };

    // HOME is not a forwarded key, and DecodeEvent refuses a datagram that carries it, so the
    // lease arrives only if the helper leaves it out.
    REQUIRE(SendEvent(root_, "bound", "1", lease) == 0, "helper failed");
    REQUIRE(leases_become(1), "bound not reported");
    Lease first = LastLease();
    REQUIRE(first.ip == "10.9.0.7" && first.mask == "255.255.0.0" &&
                first.gateway == "10.9.0.1" && first.dns == "(null)",
            "lease " + Describe(first));

    // Ignored: an old client run, another interface, a malformed address.
    SendEvent(root_, "renew", "2", lease);
    SendEvent(root_, "renew", "1", {"interface=eth0", "ip=10.9.0.8"});
    SendEvent(root_, "renew", "1", {"interface=nosuch0", "ip=10.9.0.999"});
    // The good event goes last: with events handled in the order sent, its arrival as the second
    // lease shows that the three before it were dropped, without a fixed delay.
    SendEvent(root_, "renew", "1", {"interface=nosuch0", "ip=10.9.0.9"});
    REQUIRE(leases_become(2), "renewal not reported");
    REQUIRE(LastLease().ip == "10.9.0.9" && LeaseCount() == 2, "a bad event was reported");

    SendEvent(root_, "deconfig", "1", {"interface=nosuch0"});
    REQUIRE(WaitFor([] {
              std::lock_guard<std::mutex> lock(g_seen.mutex);
              return g_seen.renew_failures == 1;
            }),
            "lost lease not reported as a failed renewal");
    unsigned char codes[] = {43};
    REQUIRE(dhcp_get_option(codes, 1) == 0, "options outlived the lease");

    // These four events take the lease count from 2 to 4, with a NAK and a deconfig in between.
    // The last bound tells that the deconfig has been handled, so renew_failures still being 1
    // shows it was not counted.
    SendEvent(root_, "bound", "1", lease);
    SendEvent(root_, "nak", "1", {"interface=nosuch0"});
    SendEvent(root_, "deconfig", "1", {"interface=nosuch0"});
    SendEvent(root_, "bound", "1", lease);
    REQUIRE(leases_become(4), "leases after the NAK");
    {
      // Locked in a block of its own, because LeaseCount and the callbacks need the mutex again
      // below.
      std::lock_guard<std::mutex> lock(g_seen.mutex);
      REQUIRE(g_seen.naks == 1 && g_seen.renew_failures == 1, "NAK counted as a failed renewal");
    }

    // The client ended by itself: it may be started again, as run 2.
    REQUIRE(WaitFor([] { return dhcp_start() == 0; }), "no restart after the client ended");
    // Token 1 now belongs to the ended run and must be dropped; only the event with token 2 may
    // become lease 5, with address 10.9.0.10.
    SendEvent(root_, "bound", "1", lease);
    SendEvent(root_, "bound", "2", {"interface=nosuch0", "ip=10.9.0.10"});
    REQUIRE(leases_become(5) && LastLease().ip == "10.9.0.10", "events of the new run");
    return "";
  });
}

// Serves both SIOCGIFADDR and SIOCGIFNETMASK: the address fields of ifreq share one union, so
// either answer can be read through ifr_addr. A failed request gives "", which matches no expected
// text.
std::string InterfaceAddress(unsigned long request) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq ifr{};
  snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", kDeviceIf);
  int r = ioctl(fd, request, &ifr);
  close(fd);
  if (r != 0) return "";
  char text[INET_ADDRSTRLEN] = {};
  auto *addr = reinterpret_cast<sockaddr_in *>(&ifr.ifr_addr);
  inet_ntop(AF_INET, &addr->sin_addr, text, sizeof text);
  return text;
}

// The gateways of the default routes, from the namespace's routing table.
std::vector<std::string> DefaultGateways() {
  std::ifstream in("/proc/net/route");
  std::string line;
  std::getline(in, line);
  std::vector<std::string> gateways;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string ifname, dest, gateway;
    fields >> ifname >> dest >> gateway;
    if (dest != "00000000") continue;
    in_addr addr{static_cast<in_addr_t>(strtoul(gateway.c_str(), nullptr, 16))};
    // inet_ntoa returns a static buffer that the next call overwrites; push_back copies it into a
    // string first.
    gateways.push_back(inet_ntoa(addr));
  }
  return gateways;
}

TEST_F(DhcpNetnsTest, StaticAddressIsReallyApplied) {
  root_.MakeDir("/etc");
  RunLab([&](DhcpLab &) -> std::string {
    auto apply = [](const char *gateway) {
      // Addresses go in as inet_addr gives them, in network byte order. The INADDR_NONE after the
      // DNS address must add no nameserver line to resolv.conf.
      return static_ip_start(kDeviceIf, 16, inet_addr("10.77.0.20"), inet_addr("255.255.255.0"),
                             inet_addr(gateway), inet_addr("10.77.0.2"), INADDR_NONE, 0);
    };
    REQUIRE(apply("10.77.0.1") == 1, "static_ip_start");
    REQUIRE(InterfaceAddress(SIOCGIFADDR) == "10.77.0.20", "address");
    REQUIRE(InterfaceAddress(SIOCGIFNETMASK) == "255.255.255.0", "netmask");
    REQUIRE(DefaultGateways() == std::vector<std::string>{"10.77.0.1"}, "default route");
    REQUIRE(ReadFile(root_.Host("/etc/resolv.conf")) == "nameserver 10.77.0.2\n", "resolv.conf");

    REQUIRE(apply("10.77.0.254") == 1, "second static_ip_start");
    std::vector<std::string> gateways = DefaultGateways();
    // Comparing the whole list catches a first route that stayed beside the new one, which would
    // give two entries.
    REQUIRE(gateways == std::vector<std::string>{"10.77.0.254"},
            "old default route left: " + std::to_string(gateways.size()));
    REQUIRE(apply("10.99.0.1") == -1, "a gateway outside the subnet");
    return "";
  });
}

}  // namespace
