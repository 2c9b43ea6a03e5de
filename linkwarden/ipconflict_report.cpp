#include "ipconflict_report.h"

#include <cstring>

#include "config_keys.h"
#include "file_handle.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

constexpr int64_t kSameConflictMs = 10000;
constexpr int64_t kLongAgo = -(INT64_C(1) << 40);

}  // namespace

void CIpConflictReport::Forget() {
  m_nShown = -1;
  m_nPending = -1;
  memset(m_szPendingMac, 0, sizeof m_szPendingMac);
  m_lShownMs[0] = m_lShownMs[1] = kLongAgo;
  m_lEndMs = kLongAgo;
  m_bEnded = false;
}

void CIpConflictReport::Started(const char *mac, int64_t nowMs) {
  if (!m_bEnded || nowMs - m_lEndMs >= kSameConflictMs) Forget();
  m_bEnded = false;
  Show(NETWORK_STATE_IP_CONFLICT, mac, nowMs);
}

void CIpConflictReport::Ended(const char *mac, int64_t nowMs) {
  m_bEnded = true;
  m_lEndMs = nowMs;
  Show(NETWORK_STATE_UP, mac, nowMs);
}

void CIpConflictReport::Tick(int64_t nowMs) {
  if (m_nPending >= 0) Show(m_nPending, m_szPendingMac, nowMs);
}

void CIpConflictReport::Show(int state, const char *mac, int64_t nowMs) {
  if (state == m_nShown) {
    m_nPending = -1;
    return;
  }
  int64_t &last = m_lShownMs[state == NETWORK_STATE_IP_CONFLICT ? 0 : 1];
  if (nowMs - last < kSameConflictMs) {
    m_nPending = state;
    if (mac != m_szPendingMac) vz_strcpy_s(m_szPendingMac, sizeof m_szPendingMac, mac);
    return;
  }
  m_nPending = -1;
  m_nShown = state;
  last = nowMs;
  if (state == NETWORK_STATE_IP_CONFLICT) {
    vz_log_warn("%s: Ip Conflict is detected, Sender Mac is %s", "HandleRecvBuffer", mac);
  } else {
    vz_log_info("%s: IpConflict is eliminated, Sender Mac is %s", "HandleRecvBuffer", mac);
  }
  if (m_pFile) m_pFile->SetStatus(state);
}
