#include "ipconflict_handle.h"

#include <arpa/inet.h>
#include <errno.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "arp_frame.h"
#include "arp_socket.h"
#include "cfg.h"
#include "config_keys.h"
#include "devctrl.h"
#include "file_handle.h"
#include "ipv4_check.h"
#include "sysmon.h"
#include "unique_fd.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

const char kThread[] = "IpConflictCheckThread";
constexpr int kPollMs = 100;
constexpr useconds_t kBatchUs = 10000;  // lets a busy LAN's frames gather
constexpr useconds_t kReopenUs = 1000000;
constexpr long kDefenceGapMs = 10000;

long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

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
      m_lLastDefenceMs(0) {
  memset(m_szIfName, 0, sizeof m_szIfName);
  memset(m_szConflictMac, 0, sizeof m_szConflictMac);
  memset(m_szCurIp, 0, sizeof m_szCurIp);
  memset(m_szLocalMac, 0, sizeof m_szLocalMac);
  memset(m_byLocalMac, 0, sizeof m_byLocalMac);
  memset(m_szConflictIp, 0, sizeof m_szConflictIp);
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
  UniqueFd sock;
  bool reported = false;
  while (m_bStopped.load() == 0) {
    if (RefreshIfName() != 0) sock.reset();
    if (!sock.ok()) {
      int index = GetIFaceIndex();
      if (index >= 0) sock = OpenArpSocket(index);
      if (!sock.ok()) {
        if (!reported) vz_log_err("%s: Bind failed, retry on <%s>", kThread, m_szIfName);
        reported = true;
        usleep(kReopenUs);
        continue;
      }
      reported = false;
    }
    pollfd pfd = {sock.get(), POLLIN, 0};
    if (poll(&pfd, 1, kPollMs) <= 0) continue;
    int count = DrainFrames(sock.get());
    // The interface went away (or down): a socket bound to it stays deaf.
    if (count < 0) sock.reset();
    if (count > 0 && ops && ops->thread_heartbeat) ops->thread_heartbeat(ops, 0, kThread, 66);
    usleep(kBatchUs);
  }
}

// Every frame waiting now, so that older frames cannot hide a claim; the
// device's own frames are skipped. The frames read, or -1 on a socket error.
int CIpConflictHandle::DrainFrames(int fd) {
  int count = 0;
  for (;;) {
    unsigned char frame[kArpFrameSize] = {0};
    sockaddr_ll from;
    socklen_t fromLen = sizeof from;
    ssize_t n = recvfrom(fd, frame, sizeof frame, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from),
                         &fromLen);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? count : -1;
    ++count;
    if (from.sll_pkttype == PACKET_OUTGOING) continue;
    HandleRecvBuffer(frame, static_cast<size_t>(n));
  }
}

void CIpConflictHandle::HandleRecvBuffer(const unsigned char *frame, size_t len) {
  if (!IsEthernetIpv4Arp(frame, len)) return;
  char mac[64] = {0};
  GetMacAddrStrFromByte(frame + kArpSenderMac, kMacSize, mac, sizeof mac);
  char ip[48] = {0};
  inet_ntop(AF_INET, frame + kArpSenderIp, ip, sizeof ip);
  // Each frame is judged by the address of its moment, also within a batch.
  GetCurrentIp();
  ForgetOnAddressChange();

  if (IsIpConflict(mac, ip) && m_bConflict == 0) {
    vz_log_warn("%s: Ip Conflict is detected, Sender Mac is %s", "HandleRecvBuffer", mac);
    m_bConflict = 1;
    vz_strcpy_s(m_szConflictMac, sizeof m_szConflictMac, mac);
    vz_strcpy_s(m_szConflictIp, sizeof m_szConflictIp, m_szCurIp);
    m_lLastDefenceMs = NowMs() - kDefenceGapMs;
    if (m_pFile) m_pFile->SetStatus(NETWORK_STATE_IP_CONFLICT);
  }
  if (m_bConflict == 0) return;
  if (strcmp(mac, m_szConflictMac) != 0) return;
  if (IsConflictEliminated(mac, ip)) {
    vz_log_info("%s: IpConflict is eliminated, Sender Mac is %s", "HandleRecvBuffer", mac);
    m_bConflict = 0;
    memset(m_szConflictMac, 0, sizeof m_szConflictMac);
    if (m_pFile) m_pFile->SetStatus(NETWORK_STATE_UP);
    return;
  }
  // One defence per ten seconds: two devices with one address must not
  // answer each other for ever.
  long now = NowMs();
  if (now - m_lLastDefenceMs < kDefenceGapMs) return;
  if (ReplyArp(frame) > 0) m_lLastDefenceMs = now;
}

// A conflict is about the address it was found for.
void CIpConflictHandle::ForgetOnAddressChange() {
  if (m_bConflict == 0 || strcmp(m_szConflictIp, m_szCurIp) == 0) return;
  vz_log_info("%s: own address now <%s>, conflict with %s forgotten", "HandleRecvBuffer", m_szCurIp,
              m_szConflictMac);
  m_bConflict = 0;
  memset(m_szConflictMac, 0, sizeof m_szConflictMac);
}

int CIpConflictHandle::ReplyArp(const unsigned char *frame) {
  UniqueFd sock(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
  if (!sock.ok()) {
    vz_log_err("%s: Socked failed", "ReplyArp");
    return -1;
  }
  int index = GetIFaceIndex();
  in_addr own;
  if (inet_aton(GetCurrentIp(), &own) == 0) own.s_addr = 0;
  unsigned char out[kArpFrameSize];
  if (!BuildArpDefence(frame, out, m_byLocalMac, own.s_addr)) {
    vz_log_err("%s: No recognize operation %d, don't reply", "ReplyArp", ArpOperationOf(frame));
    return -1;
  }
  if (index < 0 || AllZero(m_byLocalMac)) {
    vz_log_err("%s: no interface or MAC for <%s>, don't reply", "ReplyArp", m_szIfName);
    return -1;
  }
  sockaddr_ll to;
  memset(&to, 0, sizeof to);
  to.sll_family = AF_PACKET;
  to.sll_ifindex = index;
  to.sll_halen = kMacSize;
  memcpy(to.sll_addr, out + kArpEthDest, kMacSize);
  return static_cast<int>(
      sendto(sock.get(), out, sizeof out, 0, reinterpret_cast<sockaddr *>(&to), sizeof to));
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
      GetMacAddrByteFromStr(m_szLocalMac, static_cast<int>(strlen(m_szLocalMac)), mac,
                            kMacSize) != 0 ||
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
  int fields = sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x%n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                      &used);
  if (fields != 6 || used != len || len != 17) return -1;
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<unsigned char>(v[i]);
  return 0;
}
