// A small DHCP network for tests: the test runs in a network namespace of
// its own (the device side, interface "dev0"), a veth pair leads to a second
// namespace (the peer side, "peer0" at 10.77.0.1/24) where dnsmasq serves.
// Every process started here dies with the test's child process.
#ifndef PLATFORM_DHCP_TESTS_NETNS_LAB_H
#define PLATFORM_DHCP_TESTS_NETNS_LAB_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "unique_fd.h"

constexpr const char *kDeviceIf = "dev0";

// Runs body in a forked child inside a new network namespace; returns ""
// or the failure that body (or the set-up) returned.
std::string RunInNetns(const std::function<std::string()> &body);

// Runs argv (no shell), in the peer namespace when peer_ns is given; the
// exit status, or -1.
int RunProgram(const std::vector<std::string> &argv, int peer_ns = -1);

class DhcpLab {
 public:
  explicit DhcpLab(std::string dir) : dir_(std::move(dir)) {}
  ~DhcpLab();
  DhcpLab(const DhcpLab &) = delete;
  DhcpLab &operator=(const DhcpLab &) = delete;

  // The peer namespace and the veth pair; "" or the failure.
  std::string Setup();
  // dnsmasq on peer0 with the range "first,last" and extra arguments; waits
  // until it serves. "" or the failure.
  std::string StartServer(const std::string &range, const std::vector<std::string> &extra);
  void StopServer();

 private:
  std::string dir_;
  pid_t holder_ = -1;
  pid_t server_ = -1;
  UniqueFd peer_ns_;
};

#endif
