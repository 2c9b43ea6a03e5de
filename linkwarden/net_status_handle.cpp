// CNetStatusHandle: the wired-link loop of the thread "net_status".
#include "net_status_handle.h"

#include <unistd.h>

#include <cstring>

#include "apipa_handle.h"
#include "cfg.h"
#include "config_keys.h"
#include "dhcp_handle.h"
#include "file_handle.h"
#include "ipc.h"
#include "linkwarden_msg.h"
#include "message_handle.h"
#include "sysmon.h"
#include "vzlib.h"
#include "vzlog.h"
#include "wifi_control.h"

namespace {

constexpr useconds_t kPassPeriodUs = 500000;

void PostHandleNetwork() {
  CMessageHandle::Instance()->PostMsg(LINKWARDEN_MSG_HANDLE_NETWORK, 0, 0, nullptr, 0);
}

bool WifiIsPrimary() {
  return cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 0) == 1;
}

}  // namespace

CNetStatusHandle *CNetStatusHandle::s_pInstance = nullptr;

CNetStatusHandle *CNetStatusHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CNetStatusHandle();
  return s_pInstance;
}

void CNetStatusHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CNetStatusHandle::CNetStatusHandle()
    : m_iLastLinkStatus(kNotPolled), m_bIpSaved(0), m_iLastWifiModeLink(kNotPolled) {
  memset(m_szSavedIp, 0, sizeof m_szSavedIp);
}

CNetStatusHandle::~CNetStatusHandle() {}

int CNetStatusHandle::IsNetworkOn() {
  if (WifiIsPrimary()) return CWifiControl::Instance()->GetWifiLinkStatus();
  return m_iLastLinkStatus.load();
}

int CNetStatusHandle::Run() {
  SysMonitorOps *ops = vzsysmonitor_get();
  CFileHandle *file = CFileHandle::Instance();
  // The settings are applied once at start whatever the link does. On the
  // wired side the request follows the first pass: before it the link counts
  // as on, and the request would start DHCP while the cable is out.
  bool startPosted = false;
  auto postStart = [&startPosted] {
    if (!startPosted) PostHandleNetwork();
    startPosted = true;
  };
  while (get_quitflag() == 0) {
    if (WifiIsPrimary()) {
      postStart();
      m_iLastLinkStatus = kNotPolled;
      usleep(kPassPeriodUs);
      HandleWifiModeLink(file->GetWiredLinkStatus());
      continue;
    }
    int wait = HandleWiredLink(file->GetWiredLinkStatus());
    postStart();
    if (wait) {
      usleep(kPassPeriodUs);
      if (ops && ops->thread_heartbeat) ops->thread_heartbeat(ops, 2, "Run", 207);
    }
  }
  postStart();
  return get_quitflag();
}

void CNetStatusHandle::HandleWifiModeLink(int link) {
  m_iLastLinkStatus = kNotPolled;
  if (link == m_iLastWifiModeLink) return;
  if (link == kLinkDown || link == kLinkUp) {
    CFileHandle::Instance()->SetInterfaceLinkQuick("br0", link);
  }
  m_iLastWifiModeLink = link;
}

int CNetStatusHandle::HandleWiredLink(int link) {
  if (link == m_iLastLinkStatus.load()) return 1;

  CFileHandle *file = CFileHandle::Instance();
  file->SetStatus(link);
  m_iLastLinkStatus = link;

  if (m_bIpSaved == 1) {
    // The link is back after a loss while busy: show the address again.
    if (strcmp(m_szSavedIp, OBTAINING_IP_TEXT) == 0) file->SetStatus(NETWORK_STATE_OBTAINING);
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, m_szSavedIp);
    m_bIpSaved = 0;
    return 0;
  }
  // A negative busy status counts as above 1.
  if (link == kLinkDown && static_cast<unsigned>(file->GetBusyStatus()) > 1) {
    cfg_get_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, m_szSavedIp, sizeof m_szSavedIp, "");
    cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, "0.0.0.0");
    m_bIpSaved = 1;
    return 0;
  }
  if (link == kLinkUp) {
    OnWiredLinkUp();
  } else {
    OnWiredLinkDown();
  }
  return 1;
}

void CNetStatusHandle::OnWiredLinkUp() {
  vz_log_debug("%s, add LINKWARDEN_MSG_HANDLE_NETWORK msg.", "Run");
  CFileHandle::Instance()->SetInitLocalIp();
  PostHandleNetwork();
}

void CNetStatusHandle::OnWiredLinkDown() {
  CFileHandle *file = CFileHandle::Instance();
  CDhcpHandle::Instance()->StopDhcp();
  file->ClearNetStatus();
  char ifname[16] = {0};
  file->GetIfName(ifname, sizeof ifname);
  file->ClearInterfaceIp(ifname);
  CApipaHandle::Instance()->TriggerApipa();
}
