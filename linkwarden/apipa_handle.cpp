#include "apipa_handle.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "arp_probe.h"
#include "cfg.h"
#include "config_keys.h"
#include "file_handle.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

constexpr int kRetryTicks = 300;
constexpr int kLinkTypeWifi = 1;

int ReadOctet3() { return cfg_get_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_APIPA_OCTET3, 0); }
int ReadOctet4() { return cfg_get_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_APIPA_OCTET4, 0); }

}  // namespace

CApipaHandle *CApipaHandle::s_pInstance = nullptr;

CApipaHandle *CApipaHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CApipaHandle();
  return s_pInstance;
}

void CApipaHandle::DestroyInstance() {}

CApipaHandle::CApipaHandle()
    : m_iTriggered(0),
      m_thread(0),
      m_bApplied(0),
      m_bEnabled(0),
      m_iOctet3(0),
      m_iOctet4(0),
      m_iRetryCount(kRetryTicks),
      m_uResets(0),
      m_bThreadRunning(false) {
  vz_strcpy_s(m_szIp, sizeof m_szIp, "0.0.0.0");
  vz_strcpy_s(m_szIfName, sizeof m_szIfName, "eth0");
  sem_init(&m_sem, 0, 0);
}

CApipaHandle::~CApipaHandle() { sem_destroy(&m_sem); }

int CApipaHandle::UpdateApipaConfig() {
  int octet3 = ReadOctet3();
  int octet4 = ReadOctet4();
  uint8_t enabled = cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_APIPA_ENABLE, 1) != 0 ? 1 : 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (octet3 != m_iOctet3 || octet4 != m_iOctet4) {
    m_iOctet3 = octet3;
    m_iOctet4 = octet4;
    m_bApplied = 0;
    ++m_uResets;
  }
  if (enabled == m_bEnabled) return 0;
  m_bEnabled = enabled;
  if (enabled) {
    vz_strcpy_s(m_szIp, sizeof m_szIp, "0.0.0.0");
    // A thread still waiting from before a switch-off goes on; never two.
    if (!m_bThreadRunning) {
      m_bThreadRunning = pthread_create(&m_thread, nullptr, apipa_thread, this) == 0;
    }
    vz_strcpy_s(m_szIfName, sizeof m_szIfName, "br0");
  } else {
    vz_strcpy_s(m_szIp, sizeof m_szIp, "0.0.0.0");
    m_iTriggered = 0;
    m_bApplied = 0;
    ++m_uResets;
  }
  return 0;
}

void CApipaHandle::TriggerApipa() {
  vz_log_debug("%s: link-local fallback armed.", "TriggerApipa");
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_iTriggered = 1;
    m_bApplied = 0;
  }
  sem_post(&m_sem);
}

void CApipaHandle::StopApipa() {
  vz_log_debug("%s: link-local fallback stopped.", "StopApipa");
  std::lock_guard<std::mutex> lock(m_mutex);
  vz_strcpy_s(m_szIp, sizeof m_szIp, "0.0.0.0");
  m_iTriggered = 0;
  m_bApplied = 0;
  ++m_uResets;
}

void CApipaHandle::ApipaTick() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_iTriggered || !m_bEnabled) return;
  int n = m_iRetryCount - 1;
  if (n > 0) {
    m_iRetryCount = n;
    return;
  }
  m_iRetryCount = kRetryTicks;
  sem_post(&m_sem);
}

int CApipaHandle::BuildApipaIp() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return BuildLocked();
}

// 9/255 0 to 99 and 9/256 1 to 255: anything else is no address.
int CApipaHandle::BuildLocked() {
  int octet3 = ReadOctet3();
  int octet4 = ReadOctet4();
  if (octet3 < 0 || octet3 > 99 || octet4 < 1 || octet4 > 255) return -1;
  snprintf(m_szIp, sizeof m_szIp, "169.254.1%02d.%d", octet3, octet4);
  return 0;
}

void CApipaHandle::ApplyApipaIp() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ApplyLocked();
}

void CApipaHandle::ApplyLocked() {
  int linkType = cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 0);
  CFileHandle *file = CFileHandle::Instance();
  file->SetLinkLocalIp(m_szIfName, m_szIp);
  if (linkType == kLinkTypeWifi) {
    file->SetSecondaryNicStatus(NETWORK_STATE_UP);
  } else {
    file->SetStatus(NETWORK_STATE_UP);
    file->SetLocalIp(m_szIp);
  }
  m_bApplied = 1;
}

// One armed pass: build, probe without the lock, then set or report only
// when no StopApipa or new octets came meanwhile.
void CApipaHandle::AttemptPass() {
  char ip[48] = {0};
  unsigned stops = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bApplied || !m_iTriggered || BuildLocked() != 0) return;
    vz_strcpy_s(ip, sizeof ip, m_szIp);
    stops = m_uResets;
  }
  if (CFileHandle::Instance()->GetWiredLinkStatus() == 0) {
    vz_log_debug("%s, wired link is down, no attempt for <%s>.", "OnApipaRun", ip);
    return;
  }
  int free = IsIpFree(ip, "br0");
  std::lock_guard<std::mutex> lock(m_mutex);
  if (stops != m_uResets || !m_iTriggered || strcmp(ip, m_szIp) != 0) {
    vz_log_debug("%s, stopped during the probe of <%s>.", "OnApipaRun", ip);
    return;
  }
  if (free == 1) {
    ApplyLocked();
  } else {
    vz_log_err("[%s] failed, the ip <%s> is in use!", "OnApipaRun", ip);
    CFileHandle::Instance()->SetStatus(NETWORK_STATE_APIPA_IN_USE);
  }
}

// The exit is decided under the lock, so that a switch-on either sees the
// thread running or starts a new one.
bool CApipaHandle::ShouldRun() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_bEnabled) return true;
  m_bThreadRunning = false;
  return false;
}

void CApipaHandle::OnApipaRun() {
  while (ShouldRun()) {
    int triggered;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      triggered = m_iTriggered;
    }
    if (triggered) {
      AttemptPass();
      while (sem_wait(&m_sem) != 0 && errno == EINTR) {
      }
    }
    sleep(1);
  }
}

void *CApipaHandle::apipa_thread(void *arg) {
  static_cast<CApipaHandle *>(arg)->OnApipaRun();
  pthread_detach(pthread_self());
  return nullptr;
}
