#include "engine_session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "client_command.h"
#include "device_root.h"
#include "event_record.h"
#include "helper_path.h"
#include "registered_callbacks.h"
#include "resolv_writer.h"
#include "stale_client.h"

namespace {

constexpr int kProvisioningOptions[] = {DHCP_OPTION_VENDOR, DHCP_OPTION_TFTP_SERVER,
                                        DHCP_OPTION_SIP_SERVERS};
constexpr size_t kAddressSize = 16;              // "255.255.255.255" and its zero
constexpr size_t kOptionBufferSize = 1 + 255 + 1;  // length byte, value, closing zero

std::string SocketPath() {
  char path[64];
  snprintf(path, sizeof path, "/var/run/dhcp_engine/%d.sock", static_cast<int>(getpid()));
  return DevicePath(path).c_str();
}

std::string PidFilePath(const std::string &ifname) {
  std::string path = "/var/run/udhcpc." + ifname + ".pid";
  return DevicePath(path.c_str()).c_str();
}

// The client sends packets on the interface: host builds run it only inside
// a sandbox's own namespaces, as the command runner does for such programs.
bool ClientAllowed(const std::string &line) {
  devroot_append_line("/var/log/commands", line.c_str());
#ifdef DEVICE_SEAM
  const char *sandbox = getenv("DEVICE_SANDBOX");
  if (!sandbox || strcmp(sandbox, "1") != 0) {
    devroot_append_line("/var/log/commands.refused", line.c_str());
    return false;
  }
#endif
  return true;
}

// A writable copy for a callback, or nullptr for an empty text.
const char *Text(const std::string &value, char *buf) {
  if (value.empty()) return nullptr;
  snprintf(buf, kAddressSize, "%s", value.c_str());
  return buf;
}

void CallOption(DhcpCallbacks *callbacks, const LeaseOption &option) {
  if (!callbacks || !callbacks->pfnGetOption) return;
  char value[kOptionBufferSize] = {};
  value[0] = static_cast<char>(option.value.size());
  memcpy(value + 1, option.value.data(), option.value.size());
  callbacks->pfnGetOption(option.code, value);
}

// The lease's DNS servers become the system's list before the caller hears
// of the lease, so that it finds them there. A lease without any keeps the
// list as it is.
void PublishDnsServers(const LeaseValues &lease) {
  std::vector<std::string> servers;
  if (!lease.dns1.empty()) servers.push_back(lease.dns1);
  if (!lease.dns2.empty()) servers.push_back(lease.dns2);
  if (servers.empty()) return;
  DevicePath path("/etc/resolv.conf");
  devroot_make_parents(path);
  WriteResolvConf(path, servers);
}

}  // namespace

EngineSession::EngineSession(const SessionConfig &config) : config_(config) {}

EngineSession::~EngineSession() {
  if (thread_.joinable()) thread_.detach();  // only if Close was never called
}

std::shared_ptr<EngineSession> EngineSession::Open(const SessionConfig &config) {
  std::shared_ptr<EngineSession> session(new EngineSession(config));
  if (!session->Bind()) return nullptr;
  std::shared_ptr<EngineSession> self = session;
  session->thread_ = std::thread([self] { self->Run(); });
  return session;
}

bool EngineSession::Bind() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wake_read_.reset(fds[0]);
  wake_write_.reset(fds[1]);
  return socket_.Bind(SocketPath());
}

int EngineSession::Start(const std::vector<int> &extra_codes) {
  std::vector<int> codes;
  if (config_.request_options) {
    codes.assign(std::begin(kProvisioningOptions), std::end(kProvisioningOptions));
    for (int code : extra_codes) {
      bool known = false;
      for (int have : codes) known = known || have == code;
      if (!known) codes.push_back(code);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (client_.Alive()) return -1;  // a client that ended by itself may be started again
  return SpawnClient(codes);
}

int EngineSession::SpawnClient(const std::vector<int> &codes) {
  ClientSettings settings;
  settings.ifname = config_.ifname;
  settings.script = EventHelperPath();
  settings.pid_file = PidFilePath(config_.ifname);
  settings.discover_timeout = config_.discover_timeout;
  settings.discover_retries = config_.discover_retries;
  settings.options = codes;
  ClientCommand command;
  if (settings.script.empty() || !BuildClientCommand(settings, &command)) return -1;
  if (!ClientAllowed(JoinArgv(command.argv))) return -1;
  StopStaleClient(settings.pid_file);
  devroot_make_parents(settings.pid_file.c_str());

  unsigned long token = ++next_token_;
  std::vector<std::string> env = {"PATH=/sbin:/usr/sbin:/bin:/usr/bin",
                                  std::string(kEventSocketVar) + "=" + socket_.path(),
                                  std::string(kEventTokenVar) + "=" + std::to_string(token)};
  token_ = token;
  if (!client_.Start(command.program.c_str(), command.argv, env)) {
    token_ = 0;
    return -1;
  }
  return 0;
}

void EngineSession::StopClient() {
  std::lock_guard<std::mutex> lock(mutex_);
  token_ = 0;
  client_.Stop();
  options_.clear();
}

void EngineSession::Close() {
  StopClient();
  char wake = 1;
  ssize_t woken = write(wake_write_.get(), &wake, 1);  // one byte: the pipe never fills
  (void)woken;
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // ends after the callback that called us returns
  } else {
    thread_.join();
  }
}

int EngineSession::DeliverOptions(const unsigned char *codes, int count) {
  std::vector<LeaseOption> found;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < count; i++) {
      for (const auto &option : options_) {
        if (option.code == codes[i]) found.push_back(option);
      }
    }
  }
  for (const auto &option : found) CallOption(config_.callbacks, option);
  return static_cast<int>(found.size());
}

void EngineSession::Run() {
  pthread_setname_np(pthread_self(), "dhcp_engine");
  // Not zero-filled: only the pages that a datagram fills are touched.
  std::unique_ptr<char[]> buf(new char[kEventDatagramMax + 1]);
  for (;;) {
    pollfd fds[2] = {{wake_read_.get(), POLLIN, 0}, {socket_.fd(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    if (!fds[1].revents) continue;
    ssize_t n = socket_.Receive(buf.get(), kEventDatagramMax + 1);
    if (n > 0) Handle(buf.get(), static_cast<size_t>(n));
  }
}

void EngineSession::Handle(const char *data, size_t len) {
  EventRecord record;
  if (!DecodeEvent(data, len, &record)) return;
  unsigned long token = strtoul(record.token.c_str(), nullptr, 10);
  const std::string *ifname = record.Find("interface");
  if (token == 0 || token != token_ || !ifname || *ifname != config_.ifname) return;
  if (token != tracker_token_) {
    tracker_ = LeaseTracker();  // a new client run starts without a lease
    tracker_token_ = token;
  }
  LeaseValues lease;
  bool leased = record.event == "bound" || record.event == "renew";
  bool usable = leased && ReadLeaseValues(record, &lease);
  LeaseAction action = tracker_.OnEvent(record.event.c_str(), usable);
  if (!leased && record.event != "leasefail") SetOptions(token, {});
  switch (action) {
    case LeaseAction::kLease:
      SetOptions(token, lease.options);
      ReportLease(lease);
      break;
    case LeaseAction::kNak:
      if (DhcpEventCallback callback = NakCallback()) callback();
      break;
    case LeaseAction::kRenewFailed:
      if (DhcpEventCallback callback = RenewFailedCallback()) callback();
      break;
    case LeaseAction::kNone:
      break;
  }
}

void EngineSession::SetOptions(unsigned long token, std::vector<LeaseOption> options) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (token == token_) options_ = std::move(options);  // not once the client is stopped
}

void EngineSession::ReportLease(const LeaseValues &lease) {
  PublishDnsServers(lease);
  DhcpCallbacks *callbacks = config_.callbacks;
  char ip[kAddressSize], mask[kAddressSize], gateway[kAddressSize], dns[kAddressSize];
  if (callbacks && callbacks->pfnGetIp) {
    callbacks->pfnGetIp(Text(lease.ip, ip), Text(lease.mask, mask),
                        Text(lease.gateway, gateway), Text(lease.dns1, dns));
  }
  if (DhcpDnsCallback callback = DnsCallback()) {
    char dns1[kAddressSize], dns2[kAddressSize];
    callback(Text(lease.dns1, dns1), Text(lease.dns2, dns2));
  }
  for (const auto &option : lease.options) CallOption(callbacks, option);
}
