// The engine's C interface: one session at a time, between dhcp_init and
// dhcp_end.
#include <bitset>
#include <memory>
#include <mutex>

#include "dhcp_engine.h"
#include "engine_session.h"
#include "ifname_check.h"
#include "registered_callbacks.h"

namespace {

std::mutex g_mutex;  // g_session, g_requested
std::shared_ptr<EngineSession> g_session;
std::bitset<256> g_requested;  // codes given to dhcp_get_option

std::vector<int> RequestedCodes() {
  std::vector<int> codes;
  for (int code = 1; code <= 254; code++) {
    if (g_requested.test(static_cast<size_t>(code))) codes.push_back(code);
  }
  return codes;
}

// A client still running when the process exits is stopped with it.
struct ExitGuard {
  ~ExitGuard() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_session) g_session->StopClient();
  }
} g_exit_guard;

}  // namespace

extern "C" {

int dhcp_init(const char *ifname, int size, int discover_timeout, int discover_retries,
              int request_options, DhcpCallbacks *cbs) {
  SessionConfig config;
  if (!cbs || !ReadIfname(ifname, size, &config.ifname)) return -1;
  config.discover_timeout = discover_timeout;
  config.discover_retries = discover_retries;
  config.request_options = request_options != 0;
  config.callbacks = cbs;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_session) return -1;
  g_session = EngineSession::Open(config);
  return g_session ? 0 : -1;
}

int dhcp_start(void) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_session ? g_session->Start(RequestedCodes()) : -1;
}

int dhcp_stop(void) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_session) return -1;
  g_session->StopClient();
  return 0;
}

int dhcp_end(void) {
  std::shared_ptr<EngineSession> session;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    session.swap(g_session);
  }
  if (session) session->Close();  // outside the lock: callbacks may call in
  return 0;
}

int dhcp_get_option(const unsigned char *codes, int count) {
  if (!codes || count < 0 || count > 255) return -1;
  std::shared_ptr<EngineSession> session;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (int i = 0; i < count; i++) {
      if (codes[i] >= 1 && codes[i] <= 254) g_requested.set(codes[i]);
    }
    session = g_session;
  }
  return session ? session->DeliverOptions(codes, count) : 0;
}

void register_dhcp_nak_callback(void (*callback)(void)) { SetNakCallback(callback); }

void register_dhcp_renew_failed_callback(void (*callback)(void)) {
  SetRenewFailedCallback(callback);
}

void register_dns_callback(void (*callback)(const char *dns1, const char *dns2)) {
  SetDnsCallback(callback);
}

}  // extern "C"
