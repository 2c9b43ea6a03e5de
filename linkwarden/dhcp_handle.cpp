// CDhcpHandle: the engine front, the failure callbacks and the option
// request hooks.
#include "dhcp_handle.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>

#include "apipa_handle.h"
#include "cfg.h"
#include "config_keys.h"
#include "file_handle.h"
#include "net_status_handle.h"
#include "timer_service.h"
#include "vzlib.h"
#include "vzlog.h"
#include "wifi_control.h"

int g_iDhcpTimerId = 0;
std::atomic<uint8_t> g_byCustomOption{0};

CDhcpHandle *CDhcpHandle::s_pInstance = nullptr;

CDhcpHandle *CDhcpHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CDhcpHandle();
  return s_pInstance;
}

void CDhcpHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CDhcpHandle::CDhcpHandle()
    : m_iPendingRequest(-1), m_callbacks{nullptr, nullptr}, m_iRequestThread(0) {
  g_iDhcpTimerId = 0;
  g_byCustomOption = 0;
}

CDhcpHandle::~CDhcpHandle() {}

int CDhcpHandle::InitDhcp() {
  m_callbacks.pfnGetOption = get_option_callback;
  m_callbacks.pfnGetIp = get_ip_callback_ex;
  char ifname[16] = {0};
  CFileHandle::Instance()->GetIfName(ifname, sizeof ifname);
  int ret = dhcp_init(ifname, 16, 0, 0, 1, &m_callbacks);
  if (ret != 0) vz_log_err("Dhcp init failed!");
  return ret;
}

void CDhcpHandle::StartDhcp() {
  g_iDhcpTimerId = 0;
  dhcp_start();
}

void CDhcpHandle::StopDhcp() {
  dhcp_stop();
  dhcp_end();
  kill_timer(g_iDhcpTimerId);
}

int CDhcpHandle::SetPendingRequest(int id) {
  m_iRequestThread = id >= 0 ? vz_thread_gettid() : 0;
  m_iPendingRequest = id;
  return 0;
}

int CDhcpHandle::GetPendingRequest() { return m_iPendingRequest; }

bool CDhcpHandle::IsRequestThread() { return m_iRequestThread.load() == vz_thread_gettid(); }

int CDhcpHandle::SetCustomOptionCode(uint8_t code) {
  g_byCustomOption = code;
  if (code >= 1 && code <= 254) dhcp_get_option(&code, 1);
  return 0;
}

int CDhcpHandle::RequestDhcpOption(int code) {
  unsigned char codes[1] = {static_cast<unsigned char>(code & 0xFF)};
  if (codes[0] >= 1 && codes[0] <= 254) dhcp_get_option(codes, 1);
  return 0;
}

void CDhcpHandle::OnDhcpFailed() {
  CFileHandle *file = CFileHandle::Instance();
  file->SetStatus(NETWORK_STATE_OBTAINING);
  if (cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 0) == 1) {
    CWifiControl::Instance()->ResetWifiNetStatus();
    file->SetInitLocalIp();
    return;
  }
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, OBTAINING_IP_TEXT);
  char ifname[16] = {0};
  file->GetIfName(ifname, sizeof ifname);
  char command[64] = {0};
  if (CFileHandle::ComposeClearIpCommand(ifname, command, sizeof command) == 0) {
    vz_system_ex(command, 5, 2);
  }
  CApipaHandle::Instance()->TriggerApipa();
}

void CDhcpHandle::renew_failed_callback() { OnDhcpFailed(); }

void CDhcpHandle::dns_callback(const char *dns1, const char *dns2) {
  (void)dns1;
  (void)dns2;
}

void CDhcpHandle::get_ip_callback(uint32_t server, uint32_t ip) {
  char server_text[INET_ADDRSTRLEN] = {0};
  char ip_text[INET_ADDRSTRLEN] = {0};
  struct in_addr addr;
  addr.s_addr = server;
  inet_ntop(AF_INET, &addr, server_text, sizeof server_text);
  addr.s_addr = ip;
  inet_ntop(AF_INET, &addr, ip_text, sizeof ip_text);
  vz_log_debug("Server: %s; IP: %s", server_text, ip_text);
  if (CNetStatusHandle::Instance()->IsNetworkOn() == CNetStatusHandle::kLinkDown) {
    vz_log_debug("get_ip_callback, Current network is off, exit.");
    return;
  }
  CFileHandle::Instance()->SetLocalIp(ip_text);
  CFileHandle::Instance()->SetStatus(NETWORK_STATE_UP);
}
