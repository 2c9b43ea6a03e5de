#include "registered_callbacks.h"

#include <atomic>

namespace {

std::atomic<DhcpEventCallback> g_nak{nullptr};
std::atomic<DhcpEventCallback> g_renew_failed{nullptr};
std::atomic<DhcpDnsCallback> g_dns{nullptr};

}  // namespace

void SetNakCallback(DhcpEventCallback callback) { g_nak = callback; }
void SetRenewFailedCallback(DhcpEventCallback callback) { g_renew_failed = callback; }
void SetDnsCallback(DhcpDnsCallback callback) { g_dns = callback; }

DhcpEventCallback NakCallback() { return g_nak; }
DhcpEventCallback RenewFailedCallback() { return g_renew_failed; }
DhcpDnsCallback DnsCallback() { return g_dns; }
