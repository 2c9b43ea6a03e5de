#include "message_handle.h"

#include <cstring>
#include <new>
#include <unistd.h>

#include "cfg.h"
#include "config_keys.h"
#include "file_handle.h"
#include "ipc.h"
#include "sysmon.h"
#include "system_time_handle.h"
#include "vzlog.h"
#include "wifi_control.h"

std::atomic<int> g_bFirstNtpSync{0};

namespace {

constexpr useconds_t kIdleSleepUs = 100000;

// A node with a private copy of the data and a NUL after it.
MsgNode *NewNode(unsigned int id, int wParam, int lParam, const void *data, int size) {
  MsgNode *node = new (std::nothrow) MsgNode{id, wParam, lParam, nullptr, 0, nullptr};
  if (!node) return nullptr;
  if (data && size > 0) {
    node->data = new (std::nothrow) char[static_cast<size_t>(size) + 1];
    if (!node->data) {
      delete node;
      return nullptr;
    }
    memcpy(node->data, data, static_cast<size_t>(size));
    node->data[size] = '\0';
    node->nDataLen = size;
  }
  return node;
}

void FreeNode(MsgNode *node) {
  delete[] node->data;
  delete node;
}

}  // namespace

void CMsgCond::Signal() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_cond.notify_one();
}

void CMsgCond::Wait() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_cond.wait(lock);
}

CMessageHandle *CMessageHandle::s_pInstance = nullptr;

CMessageHandle *CMessageHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CMessageHandle();
  return s_pInstance;
}

void CMessageHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CMessageHandle::CMessageHandle()
    : m_iHasMsg(0), m_pMsgHead(nullptr), m_pMsgMutex(new std::mutex), m_pCond(new CMsgCond) {
  g_bFirstNtpSync.store(1);
}

CMessageHandle::~CMessageHandle() {
  // Messages still queued are dropped unhandled.
  while (m_pMsgHead) {
    MsgNode *next = m_pMsgHead->next;
    FreeNode(m_pMsgHead);
    m_pMsgHead = next;
  }
}

void CMessageHandle::PostMsg(unsigned int id, int wParam, int lParam, const void *data, int size) {
  std::lock_guard<std::mutex> lock(*m_pMsgMutex);
  if (IsMsgExist(id, wParam, lParam) == 1) {
    vz_log_debug("Msg queue has same msg: id: %d, wParam: %d.", static_cast<int>(id), wParam);
    return;
  }
  MsgNode *node = NewNode(id, wParam, lParam, data, size);
  if (!node) {
    vz_log_err("%s: no memory for msg %d.", "PostMsg", static_cast<int>(id));
    return;
  }
  MsgNode **tail = &m_pMsgHead;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  m_iHasMsg.store(1);
}

int CMessageHandle::IsMsgExist(unsigned int id, int wParam, int lParam) {
  if (MsgFamily(id) == MSG_FAMILY_WPA2N) return 0;
  // Option requests differ by request id and code: only the same request
  // counts as queued.
  bool same_params = id == LINKWARDEN_MSG_GET_DHCP_OPTION;
  for (MsgNode *node = m_pMsgHead; node; node = node->next) {
    if (node->id == LINKWARDEN_MSG_TIMER) return 0;
    if (node->id != id) continue;
    if (!same_params || (node->wParam == wParam && node->lParam == lParam)) return 1;
  }
  return 0;
}

void CMessageHandle::DispatchMsgs() {
  std::unique_lock<std::mutex> lock(*m_pMsgMutex);
  while (m_pMsgHead) {
    MsgNode *node = m_pMsgHead;
    m_pMsgHead = node->next;
    lock.unlock();
    HandleMsg(node->id, node->wParam, node->lParam, node->data, node->nDataLen);
    lock.lock();
    FreeNode(node);
  }
  m_iHasMsg.store(0);
}

int CMessageHandle::Run() {
  vz_log_debug("CMessageHandle run.");
  SysMonitorOps *ops = vzsysmonitor_get();
  while (get_quitflag() == 0) {
    if (m_iHasMsg.load()) {
      DispatchMsgs();
      if (ops && ops->thread_heartbeat) ops->thread_heartbeat(ops, 1, "Run", 168);
    } else {
      usleep(kIdleSleepUs);
    }
  }
  return get_quitflag();
}

void CMessageHandle::HandleMsg(unsigned int id, int wParam, int lParam, const char *data, int len) {
  switch (id) {
    case LINKWARDEN_MSG_HANDLE_NETWORK:
    case MSG_P2N_HANDLE_NETWORK:
      HandleNetworkSetting();
      break;
    case LINKWARDEN_MSG_TIMEZONE_CHANGED:
      CSystemTimeHandle::Instance()->OnTimeZoneChanged();
      break;
    case LINKWARDEN_MSG_PROVAGENT_SETTING:
      HandleProvagentSetting();
      break;
    case LINKWARDEN_MSG_GET_DHCP_OPTION:
      OnDhcpOptionRequest(wParam, lParam);
      break;
    case LINKWARDEN_MSG_ADDRESS_CHANGED:
      CSystemTimeHandle::Instance()->OnNetworkAddressChanged();
      break;
    case LINKWARDEN_MSG_TIMER:
      CSystemTimeHandle::Instance()->HandleTimerBase();
      break;
    case MSG_P2N_START_SCAN:
    case MSG_P2N_STOP_SCAN:
    case MSG_P2N_STOP_DHCP_SERVER:
    case MSG_P2N_START_DHCP_SERVER:
    case MSG_WPA2N_REPORT_STATUS:
    case MSG_WPA2N_REPORT_SCAN:
      CWifiControl::Instance()->OnMessage(id, wParam, lParam, data, len);
      break;
    case MSG_P2N_HANDLE_WIRED_NETWORK:
      HandleWiredNetworkSetting();
      break;
    default:
      break;
  }
}

int CMessageHandle::OnConfigChanged(int from, int section) {
  CMessageHandle *self = s_pInstance;
  if (!self) return -1;
  switch (section) {
    case CONFIG_SECTION_NETWORK:
      // The aux peer re-announces unchanged settings; only a real change counts.
      if (from == IPC_ID_AUX_PEER && CFileHandle::Instance()->UpdateLanConfig(nullptr) == 0) return 0;
      self->PostMsg(LINKWARDEN_MSG_HANDLE_NETWORK, 0, 0, nullptr, 0);
      break;
    case CONFIG_SECTION_SYSTEM:
      self->PostMsg(LINKWARDEN_MSG_TIMEZONE_CHANGED, 0, 0, nullptr, 0);
      break;
    case CONFIG_SECTION_PROVISIONING:
      self->PostMsg(LINKWARDEN_MSG_PROVAGENT_SETTING, 0, 0, nullptr, 0);
      break;
    default:
      break;
  }
  return 0;
}

std::vector<QueuedMsg> CMessageHandle::QueuedMsgs() {
  std::lock_guard<std::mutex> lock(*m_pMsgMutex);
  std::vector<QueuedMsg> msgs;
  for (MsgNode *node = m_pMsgHead; node; node = node->next) {
    std::string data = node->data ? std::string(node->data, static_cast<size_t>(node->nDataLen))
                                  : std::string();
    msgs.push_back(QueuedMsg{node->id, node->wParam, node->lParam, data});
  }
  return msgs;
}

void CMessageHandle::DumpNetStatus() {
  char ip[48], mask[48], gateway[48], dns1[48], dns2[48];
  cfg_get_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, ip, sizeof ip, "");
  cfg_get_string(CONFIG_SECTION_STATUS, STATUS_KEY_NETMASK, mask, sizeof mask, "");
  cfg_get_string(CONFIG_SECTION_STATUS, STATUS_KEY_GATEWAY, gateway, sizeof gateway, "");
  cfg_get_string(CONFIG_SECTION_STATUS, STATUS_KEY_DNS1, dns1, sizeof dns1, "");
  cfg_get_string(CONFIG_SECTION_STATUS, STATUS_KEY_DNS2, dns2, sizeof dns2, "");
  int state = cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1);
  vz_log_debug("link=%d, ip=%s,mask=%s, gatway=%s, dns1=%s, dns2=%s\n", state, ip, mask, gateway,
               dns1, dns2);
}

int CMessageHandle::GetFirstNtpSync() { return g_bFirstNtpSync.load(); }

void CMessageHandle::SetFirstNtpSync(int value) { g_bFirstNtpSync.store(value); }
