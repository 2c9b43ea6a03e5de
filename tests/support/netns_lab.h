// A small DHCP network for tests: the test runs in a network namespace of
// its own (the device side), a veth pair leads to a second namespace (the
// peer side, its end at 10.77.0.1/24) where dnsmasq serves.
// Every process started here dies with the test's child process.
#ifndef TESTS_SUPPORT_NETNS_LAB_H
#define TESTS_SUPPORT_NETNS_LAB_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "unique_fd.h"

// The default names of the veth pair's two ends.
constexpr const char *kDeviceIf = "dev0";
constexpr const char *kPeerIf = "peer0";

// Runs body in a forked child inside a new network namespace; returns ""
// or the failure that body (or the set-up) returned.
std::string RunInNetns(const std::function<std::string()> &body);

// Runs body as the first process (pid 1) of new network, mount and PID
// namespaces, with /proc and /sys of their own and DEVICE_SANDBOX=1, so
// that commands which change the machine change only these namespaces.
// When body returns (or the test dies) every process started in there ends.
std::string RunInSandbox(const std::function<std::string()> &body);

// Runs argv (no shell), in the peer namespace when peer_ns is given; the
// exit status, or -1.
int RunProgram(const std::vector<std::string> &argv, int peer_ns = -1);

class DhcpLab {
 public:
  // peer_address: the peer end's address, "" for none.
  explicit DhcpLab(std::string dir, std::string device_if = kDeviceIf,
                   std::string peer_if = kPeerIf, std::string peer_address = "10.77.0.1/24")
      : dir_(std::move(dir)),
        device_if_(std::move(device_if)),
        peer_if_(std::move(peer_if)),
        peer_address_(std::move(peer_address)) {}
  ~DhcpLab();
  DhcpLab(const DhcpLab &) = delete;
  DhcpLab &operator=(const DhcpLab &) = delete;

  // The peer namespace and the veth pair, both ends up; "" or the failure.
  std::string Setup();
  // dnsmasq on the peer end with the range ("first,last" or "first,static")
  // and extra arguments; waits until it serves. "" or the failure.
  std::string StartServer(const std::string &range, const std::vector<std::string> &extra);
  void StopServer();
  // Runs argv in the peer namespace; the exit status, or -1.
  int RunInPeer(const std::vector<std::string> &argv) const;
  // The peer namespace (for setns in a thread of the test); -1 before Setup.
  int peer_ns() const { return peer_ns_.get(); }

 private:
  std::string dir_;
  std::string device_if_;
  std::string peer_if_;
  std::string peer_address_;
  pid_t holder_ = -1;
  pid_t server_ = -1;
  UniqueFd peer_ns_;
};

#endif
