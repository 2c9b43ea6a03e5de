#include "ipconflict_handle.h"

#include <arpa/inet.h>
#include <errno.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "arp_frame.h"
#include "cfg.h"
#include "config_keys.h"
#include "devctrl.h"
#include "file_handle.h"
#include "ipv4_check.h"
#include "sysmon.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

const char kThread[] = "IpConflictCheckThread";
constexpr int64_t kPollMs = 100;
constexpr useconds_t kBatchUs = 10000;  // lets a busy LAN's frames gather
constexpr useconds_t kReopenUs = 1000000;
constexpr int64_t kDefendIntervalMs = 10000;
constexpr int64_t kSilenceMs = 10000;
constexpr int64_t kProbeWaitMs = 1000;
constexpr int64_t kLongAgo = -(INT64_C(1) << 40);
// Room for a burst of frames between two batches on a busy LAN.
constexpr int kReceiveBuffer = 1 << 20;
const unsigned char kBroadcastMac[kMacSize] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

bool AllZero(const unsigned char *mac) {
  for (size_t i = 0; i < kMacSize; ++i) {
    if (mac[i]) return false;
  }
  return true;
}

}  // namespace

CIpConflictHandle *CIpConflictHandle::s_pInstance = nullptr;

CIpConflictHandle *CIpConflictHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CIpConflictHandle();
  return s_pInstance;
}

void CIpConflictHandle::DestroyInstance() {
  if (s_pInstance) s_pInstance->StopIpConflictCheck();
  delete s_pInstance;
  s_pInstance = nullptr;
}

CIpConflictHandle::CIpConflictHandle()
    : m_pFile(CFileHandle::Instance()),
      m_bStopped(1),
      m_bConflict(0),
      m_thread(0),
      m_bThreadStarted(false),
      m_nBatchIp(0),
      m_lLastDefenceMs(kLongAgo),
      m_lLastClaimMs(0),
      m_lProbeSentMs(0),
      m_nClaimants(0),
      m_report(m_pFile) {
  memset(m_szIfName, 0, sizeof m_szIfName);
  memset(m_szConflictMac, 0, sizeof m_szConflictMac);
  memset(m_szCurIp, 0, sizeof m_szCurIp);
  memset(m_szLocalMac, 0, sizeof m_szLocalMac);
  memset(m_byLocalMac, 0, sizeof m_byLocalMac);
  memset(m_szConflictIp, 0, sizeof m_szConflictIp);
  memset(m_claimants, 0, sizeof m_claimants);
  if (!m_pFile) {
    vz_log_err("%s: Get pFile Handle failed, this may cause segment falt", "CIpConflictHandle");
  } else {
    m_pFile->GetIfName(m_szIfName, sizeof m_szIfName);
  }
  cfg_get_string(CONFIG_SECTION_STATUS, STATUS_KEY_MAC, m_szLocalMac, sizeof m_szLocalMac, "");
}

CIpConflictHandle::~CIpConflictHandle() {}

int CIpConflictHandle::StartIpConflictCheck() {
  if (m_bStopped.load() == 0) return -1;
  StartCheckThread();
  return 0;
}

void CIpConflictHandle::StartCheckThread() {
  if (m_bThreadStarted) return;
  m_bStopped = 0;
  m_bThreadStarted = pthread_create(&m_thread, nullptr, IpConflictCheckThread, this) == 0;
  if (!m_bThreadStarted) m_bStopped = 1;
}

int CIpConflictHandle::StopIpConflictCheck() {
  m_bStopped = 1;
  if (m_bThreadStarted) pthread_join(m_thread, nullptr);
  m_bThreadStarted = false;
  m_thread = 0;
  return 0;
}

void *CIpConflictHandle::IpConflictCheckThread(void *handle) {
  int tid = vz_thread_gettid();
  vz_log_info("%s: Thread %d is start", kThread, tid);
  prctl(PR_SET_NAME, "IPconflict", 0, 0, 0);
  if (!handle) {
    vz_log_err("%s: pHandle is NULL, exit thread %d", kThread, tid);
    return nullptr;
  }
  static_cast<CIpConflictHandle *>(handle)->WatchLoop();
  vz_log_info("%s: Thread %d is exit", kThread, tid);
  return nullptr;
}

// The socket follows the watched interface: opened when it appears and
// again when GetIfName names another one.
void CIpConflictHandle::WatchLoop() {
  SysMonitorOps *ops = vzsysmonitor_get();
  bool reported = false;
  while (m_bStopped.load() == 0) {
    if (RefreshIfName() != 0) m_sock.Close();
    if (!m_sock.IsOpen() && !OpenSocket(&reported)) {
      usleep(kReopenUs);
      continue;
    }
    // A held-back state or a silence probe must not outlive the address.
    if (m_szConflictIp[0]) {
      GetCurrentIp();
      ForgetOnAddressChange();
    }
    int64_t now = ArpNowMs();
    CheckSilence(now);
    m_report.Tick(now);
    int count = DrainFrames();
    // The interface went away (or down): a socket bound to it stays deaf.
    if (count < 0) m_sock.Close();
    if (count > 0 && ops && ops->thread_heartbeat) ops->thread_heartbeat(ops, 0, kThread, 66);
    if (count > 0) usleep(kBatchUs);
  }
  m_sock.Close();
}

bool CIpConflictHandle::OpenSocket(bool *reported) {
  if (GetIFaceIndex() >= 0 && m_sock.Open(m_szIfName, kReceiveBuffer) == 0) {
    *reported = false;
    return true;
  }
  if (!*reported) vz_log_err("%s: Bind failed, retry on <%s>", kThread, m_szIfName);
  *reported = true;
  return false;
}

// Every frame waiting now (the first waited for up to 100 ms), so that
// older frames cannot hide a claim. 29/21 is read once for the batch, when
// its first frame came: a busy LAN's frames are passed over without a store
// read each. The frames read, or -1 on a socket error.
int CIpConflictHandle::DrainFrames() {
  int64_t deadline = ArpNowMs() + kPollMs;
  int count = 0;
  for (;;) {
    unsigned char frame[kArpFrameSize] = {0};
    int n = m_sock.Receive(frame, sizeof frame, count == 0 ? deadline : 0);
    if (n == CArpSocket::kTimedOut) return count;
    if (n < 0) return errno == EINTR ? count : -1;
    if (count++ == 0) ReadBatchIp();
    if (MayMatter(frame, static_cast<size_t>(n))) HandleRecvBuffer(frame, static_cast<size_t>(n));
  }
}

void CIpConflictHandle::ReadBatchIp() {
  in_addr own;
  GetCurrentIp();
  m_nBatchIp = OwnAddressUsable() && inet_aton(m_szCurIp, &own) != 0 ? own.s_addr : 0;
}

// A claim of the address, or a frame of a host in conflict.
bool CIpConflictHandle::MayMatter(const unsigned char *frame, size_t len) const {
  ArpFields fields;
  if (!ParseArpFrame(frame, len, &fields) || !IsArpClaim(fields)) return false;
  if (m_nBatchIp != 0 && fields.nSenderIp == m_nBatchIp) return true;
  return m_bConflict != 0 && FindClaimant(fields.bySenderMac) >= 0;
}

// Only requests and replies claim an address; other operations are ignored
// like malformed frames.
void CIpConflictHandle::HandleRecvBuffer(const unsigned char *frame, size_t len) {
  ArpFields fields;
  if (!ParseArpFrame(frame, len, &fields) || !IsArpClaim(fields)) return;
  char mac[64] = {0};
  GetMacAddrStrFromByte(fields.bySenderMac, kMacSize, mac, sizeof mac);
  char ip[48] = {0};
  inet_ntop(AF_INET, &fields.nSenderIp, ip, sizeof ip);
  // Each frame is judged by the address of its moment.
  GetCurrentIp();
  ForgetOnAddressChange();
  int64_t now = ArpNowMs();
  if (IsIpConflict(mac, ip)) {
    OnClaim(fields, mac, frame, now);
  } else if (m_bConflict != 0 && IsConflictEliminated(mac, ip)) {
    OnOtherAddress(fields, mac, now);
  }
}

// Any host that claims the address during a conflict takes part in it. One
// defence per 10 s on the interface, whoever claims: two devices with one
// address must not answer each other for ever, and no host can make the
// device send more.
void CIpConflictHandle::OnClaim(const ArpFields &fields, const char *mac,
                                const unsigned char *frame, int64_t now) {
  if (m_bConflict == 0) {
    m_bConflict = 1;
    vz_strcpy_s(m_szConflictIp, sizeof m_szConflictIp, m_szCurIp);
    m_report.Started(mac, now);
  }
  vz_strcpy_s(m_szConflictMac, sizeof m_szConflictMac, mac);
  AddClaimant(fields.bySenderMac, now);
  m_lLastClaimMs = now;
  m_lProbeSentMs = 0;
  if (now - m_lLastDefenceMs < kDefendIntervalMs) return;
  if (ReplyArp(frame) > 0) m_lLastDefenceMs = now;
}

// A host in conflict that shows another address has let it go; the conflict
// ends with the last of them.
void CIpConflictHandle::OnOtherAddress(const ArpFields &fields, const char *mac, int64_t now) {
  int at = FindClaimant(fields.bySenderMac);
  if (at < 0) return;
  m_claimants[at] = m_claimants[--m_nClaimants];
  if (m_nClaimants == 0) EndConflict(mac, now);
}

void CIpConflictHandle::EndConflict(const char *mac, int64_t now) {
  char last[64] = {0};
  vz_strcpy_s(last, sizeof last, mac);
  m_bConflict = 0;
  m_nClaimants = 0;
  m_lProbeSentMs = 0;
  memset(m_szConflictMac, 0, sizeof m_szConflictMac);
  m_report.Ended(last, now);
}

// A claimant that went silent (unplugged, or a forged frame) must not hold
// the conflict for ever: after 10 s without a claim the address is probed
// from 0.0.0.0, and a probe that nobody answers ends the conflict.
void CIpConflictHandle::CheckSilence(int64_t now) {
  if (m_bConflict == 0 || now - m_lLastClaimMs < kSilenceMs) return;
  if (m_lProbeSentMs != 0) {
    if (now - m_lProbeSentMs >= kProbeWaitMs) EndConflict(m_szConflictMac, now);
    return;
  }
  in_addr own;
  if (inet_aton(m_szConflictIp, &own) == 0) return;
  unsigned char probe[kArpFrameSize];
  BuildArpRequest(probe, own.s_addr, 0, m_byLocalMac);
  if (m_sock.Send(probe, kBroadcastMac) > 0) m_lProbeSentMs = now;
}

int CIpConflictHandle::FindClaimant(const unsigned char *mac) const {
  for (int i = 0; i < m_nClaimants; ++i) {
    if (memcmp(m_claimants[i].byMac, mac, kMacSize) == 0) return i;
  }
  return -1;
}

// A full table gives the place of the host silent the longest.
void CIpConflictHandle::AddClaimant(const unsigned char *mac, int64_t now) {
  int at = FindClaimant(mac);
  const int size = static_cast<int>(sizeof m_claimants / sizeof m_claimants[0]);
  if (at < 0 && m_nClaimants < size) at = m_nClaimants++;
  if (at < 0) {
    at = 0;
    for (int i = 1; i < size; ++i) {
      if (m_claimants[i].lLastMs < m_claimants[at].lLastMs) at = i;
    }
  }
  memcpy(m_claimants[at].byMac, mac, kMacSize);
  m_claimants[at].lLastMs = now;
}

// A conflict, and what the panel is still to be told of it, is about the
// address it was found for.
void CIpConflictHandle::ForgetOnAddressChange() {
  if (!m_szConflictIp[0] || strcmp(m_szConflictIp, m_szCurIp) == 0) return;
  if (m_bConflict != 0) {
    vz_log_info("%s: own address now <%s>, conflict with %s forgotten", "HandleRecvBuffer",
                m_szCurIp, m_szConflictMac);
  }
  m_bConflict = 0;
  m_nClaimants = 0;
  m_lProbeSentMs = 0;
  memset(m_szConflictMac, 0, sizeof m_szConflictMac);
  memset(m_szConflictIp, 0, sizeof m_szConflictIp);
  m_report.Forget();
}

// Sent by the watch's own socket.
int CIpConflictHandle::ReplyArp(const unsigned char *frame) {
  int index = GetIFaceIndex();
  in_addr own;
  if (inet_aton(GetCurrentIp(), &own) == 0) own.s_addr = 0;
  unsigned char out[kArpFrameSize];
  if (!BuildArpDefence(frame, out, m_byLocalMac, own.s_addr)) {
    vz_log_err("%s: No recognize operation %d, don't reply", "ReplyArp", ArpOperationOf(frame));
    return -1;
  }
  if (index < 0 || AllZero(m_byLocalMac) || !m_sock.IsOpen()) {
    vz_log_err("%s: no interface or MAC for <%s>, don't reply", "ReplyArp", m_szIfName);
    return -1;
  }
  return m_sock.Send(out, out + kArpEthDest);
}

// 29/16 while the wired side is primary, else the interface's own address;
// a text that is no MAC, or all zero, also gives the interface's own.
int CIpConflictHandle::GetIFaceIndex() {
  int index = -1;
  if (devctrl_iface_index_get(m_szIfName, &index) != 0) {
    vz_log_err("%s: ioctl failed", "GetIFaceIndex");
    return -1;
  }
  unsigned char mac[kMacSize] = {0};
  bool wifi = cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 0) == LINK_TYPE_WIFI;
  memset(m_szLocalMac, 0, sizeof m_szLocalMac);
  if (!wifi) {
    cfg_get_string(CONFIG_SECTION_STATUS, STATUS_KEY_MAC, m_szLocalMac, sizeof m_szLocalMac, "");
  }
  if (!m_szLocalMac[0] ||
      GetMacAddrByteFromStr(m_szLocalMac, static_cast<int>(strlen(m_szLocalMac)), mac, kMacSize) !=
          0 ||
      AllZero(mac)) {
    if (devctrl_iface_hwaddr_get(m_szIfName, mac) != 0) {
      vz_log_err("%s: ioctl mac failed", "GetIFaceIndex");
      return -1;
    }
    memset(m_szLocalMac, 0, sizeof m_szLocalMac);
    GetMacAddrStrFromByte(mac, kMacSize, m_szLocalMac, sizeof m_szLocalMac);
    if (wifi) vz_log_debug(" get wifi local mac is %s", m_szLocalMac);
  }
  memcpy(m_byLocalMac, mac, kMacSize);
  return index;
}

int CIpConflictHandle::RefreshIfName() {
  if (!m_pFile) return 0;
  char name[16] = {0};
  m_pFile->GetIfName(name, sizeof name);
  if (strcmp(name, m_szIfName) == 0) return 0;
  vz_strcpy_s(m_szIfName, sizeof m_szIfName, name);
  return 1;
}

bool CIpConflictHandle::OwnAddressUsable() const {
  return IsDottedIpv4(m_szCurIp) && strcmp(m_szCurIp, "0.0.0.0") != 0;
}

bool CIpConflictHandle::IsOwnMac(const char *mac) const {
  unsigned char bytes[kMacSize] = {0};
  if (GetMacAddrByteFromStr(mac, static_cast<int>(strlen(mac)), bytes, kMacSize) != 0) return false;
  return memcmp(bytes, m_byLocalMac, kMacSize) == 0;
}

int CIpConflictHandle::IsIpConflict(const char *mac, const char *ip) {
  if (!mac || !ip || !mac[0] || !ip[0] || !OwnAddressUsable()) return 0;
  return !IsOwnMac(mac) && strcmp(ip, m_szCurIp) == 0 ? 1 : 0;
}

int CIpConflictHandle::IsConflictEliminated(const char *mac, const char *ip) {
  if (!mac || !ip || !mac[0] || !ip[0]) return 0;
  return !IsOwnMac(mac) && strcmp(ip, m_szCurIp) != 0 ? 1 : 0;
}

char *CIpConflictHandle::GetCurrentIp() {
  cfg_get_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, m_szCurIp, sizeof m_szCurIp, "");
  return m_szCurIp;
}

int CIpConflictHandle::GetMacAddrStrFromByte(const unsigned char *bytes, int count, char *text,
                                             int size) {
  if (!text || !bytes || size <= 0 || count <= 0) {
    vz_log_err("%s: Bad paramters", "GetMacAddrStrFromByte");
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    char piece[4] = {0};
    snprintf(piece, sizeof piece, i + 1 < count ? "%.2X:" : "%.2X", bytes[i]);
    vz_strcat_s(text, size, piece);
  }
  return 0;
}

int CIpConflictHandle::GetMacAddrByteFromStr(const char *text, int len, unsigned char *bytes,
                                             int count) {
  if (!bytes || !text || count < 6 || len <= 0) {
    vz_log_err("%s: Bad paramters", "GetMacAddrByteFromStr");
    return -1;
  }
  unsigned v[6] = {0};
  int used = 0;
  int fields =
      sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x%n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &used);
  if (fields != 6 || used != len || len != 17) return -1;
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<unsigned char>(v[i]);
  return 0;
}
