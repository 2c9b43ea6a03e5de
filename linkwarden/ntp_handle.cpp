#include "ntp_handle.h"

#include <cstring>
#include <ctime>
#include <pthread.h>
#include <resolv.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "clock.h"
#include "message_handle.h"
#include "sysmon.h"
#include "vzlog.h"

namespace {

constexpr int kMinIntervalSeconds = 3600;
// A longer interval would overflow the tick count of its checks.
constexpr int kMaxIntervalSeconds = 7 * 24 * 3600;
constexpr int kTicksPerTwoSeconds = 5;
constexpr int kNtpPort = 123;
constexpr int kShortPauseAttempts = 10;  // attempts 0-10 pause 5 s, later ones 60 s
constexpr int kShortPause = 5;
constexpr int kLongPause = 60;
constexpr int kServerSize = 64;

class MutexLock {
 public:
  explicit MutexLock(void *mutex) : mutex_(mutex) {
    if (mutex_) vz_mutex_lock(mutex_);
  }
  ~MutexLock() {
    if (mutex_) vz_mutex_unlock(mutex_);
  }
  MutexLock(const MutexLock &) = delete;
  MutexLock &operator=(const MutexLock &) = delete;

 private:
  void *mutex_;
};

}  // namespace

CNtpHandle *CNtpHandle::s_pInstance = nullptr;

CNtpHandle *CNtpHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CNtpHandle();
  return s_pInstance;
}

void CNtpHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CNtpHandle::CNtpHandle()
    : m_pResultMutex(vz_mutex_create()),
      m_iSyncState(kSyncIdle),
      m_bStop(0),
      m_iThreadTid(0),
      m_iCntTimeOut(-1),
      m_iLastCycleUptime(0),
      m_iAppliedTzOffset(0),
      m_iResultType(kNoResult) {
  memset(&m_stNtpInfo, 0, sizeof m_stNtpInfo);
  memset(&m_stResult, 0, sizeof m_stResult);
}

CNtpHandle::~CNtpHandle() {
  if (m_pResultMutex) vz_mutex_destory(m_pResultMutex);
  m_pResultMutex = nullptr;
}

void CNtpHandle::LoadNtpInfo() {
  NtpInfo info;
  memset(&info, 0, sizeof info);
  CFileHandle::Instance()->GetNTPInfo(&info);
  MutexLock lock(m_pResultMutex);
  m_stNtpInfo = info;
}

void CNtpHandle::NtpTick() {
  if (!m_stNtpInfo.nEnable) return;
  // A thread started while a zone change waits would quit at its first test;
  // the countdown stands still until the change is handed over.
  if (m_bStop) return;
  if (CheckNtpTimeCycle() == 1) StartNtpThread();
}

int CNtpHandle::NtpInterval() const {
  int interval = vz_atoi(m_stNtpInfo.szInterval);  // saturates at the int range
  if (interval <= kMinIntervalSeconds) return kMinIntervalSeconds;
  if (interval > kMaxIntervalSeconds) return kMaxIntervalSeconds;
  return interval;
}

int CNtpHandle::CheckNtpTimeCycle() {
  m_iCntTimeOut--;
  if (m_iCntTimeOut > 0) return 0;
  int uptime = vz_get_uptime_seconds();
  int interval = NtpInterval();
  if (m_iLastCycleUptime > 0 && uptime > m_iLastCycleUptime &&
      uptime - m_iLastCycleUptime < interval) {
    m_iCntTimeOut = kTicksPerTwoSeconds * ((interval - (uptime - m_iLastCycleUptime)) / 2);
    vz_log_err("%s %d: m_iCntTimeOut(%d)", "CheckNtpTimeCycle", 105, m_iCntTimeOut);
    return 0;
  }
  m_iLastCycleUptime = uptime;
  m_iCntTimeOut = kTicksPerTwoSeconds * (interval / 2);
  vz_log_err("%s %d: m_iCntTimeOut(%d)", "CheckNtpTimeCycle", 99, m_iCntTimeOut);
  return 1;
}

int CNtpHandle::StartNtpThread() {
  m_iThreadTid = 0;
  pthread_t thread;
  return pthread_create(&thread, nullptr, &CNtpHandle::ntp_thread, this);
}

void *CNtpHandle::ntp_thread(void *arg) {
  if (!arg) {
    vz_log_err("ntp_thread failed, the input arg is NULL!");
  } else {
    prctl(PR_SET_NAME, "ntp_time", 0, 0, 0);
    vz_log_debug("create ntp_thread successful.");
    static_cast<CNtpHandle *>(arg)->SyncNtpTime();
  }
  pthread_detach(pthread_self());
  return nullptr;
}

void CNtpHandle::Heartbeat(int line) {
  SysMonitorOps *ops = vzsysmonitor_get();
  if (ops && ops->heartbeat) ops->heartbeat(ops, "SyncNtpTime", line);
}

void CNtpHandle::CopyServers(char *server1, char *server2, int size) {
  MutexLock lock(m_pResultMutex);
  vz_strcpy_s(server1, size, m_stNtpInfo.szServer1);
  vz_strcpy_s(server2, size, m_stNtpInfo.szServer2);
}

bool CNtpHandle::Pause(int seconds, int quit_line) {
  for (int i = 0; i < seconds; i++) {
    if (IsNtpThreadQuit()) {
      vz_log_err("%s %d: quit ntp thread", "SyncNtpTime", quit_line);
      return false;
    }
    sleep(1);
  }
  return true;
}

int CNtpHandle::SyncNtpTime() {
  vz_log_debug("Start NTP...");
  m_iSyncState = kSyncQuerying;
  m_iThreadTid = vz_thread_gettid();
  char server1[kServerSize], server2[kServerSize];
  CopyServers(server1, server2, kServerSize);
  if (!server1[0] && !server2[0]) {
    vz_log_err("%s %d: ntp server is empty", "SyncNtpTime", 274);
    return -1;
  }
  TimeSample r;
  memset(&r, 0, sizeof r);
  Heartbeat(290);
  // A DNS server learned since the last cycle is used. res_nclose on the
  // thread's own resolver state is what res_close does, but in the C
  // library itself, so no resolver library is loaded for it.
  res_nclose(&_res);
  res_init();
  const tv timeout = {1, 0};
  for (int attempt = 0;; attempt++) {
    if (IsNtpThreadQuit()) {
      vz_log_err("%s %d: quit ntp thread", "SyncNtpTime", 302);
      return -1;
    }
    CopyServers(server1, server2, kServerSize);
    bool ok;
    if (!server1[0]) {
      if (!server2[0]) {
        vz_log_err("%s %d: ntp server is empty", "SyncNtpTime", 321);
        return -1;
      }
      ok = vz_ntp(server2, kNtpPort, timeout, &r) == 0;
    } else {
      ok = vz_ntp(server1, kNtpPort, timeout, &r) == 0;
      if (!ok && server2[0]) ok = vz_ntp(server2, kNtpPort, timeout, &r) == 0;
    }
    if (ok) break;
    bool short_pause = attempt <= kShortPauseAttempts;
    if (!Pause(short_pause ? kShortPause : kLongPause, short_pause ? 337 : 349)) return -1;
    Heartbeat(357);
  }
  if (IsNtpThreadQuit()) {
    vz_log_err("%s %d: quit ntp thread", "SyncNtpTime", 368);
    return -1;
  }
  {
    MutexLock lock(m_pResultMutex);
    m_iSyncState = kSyncResultStored;
    m_iResultType = kNtpResult;
    m_stResult = r;
  }
  vz_log_debug("End NTP.");
  return 0;
}

int CNtpHandle::IsNtpThreadQuit() {
  int enabled;
  {
    MutexLock lock(m_pResultMutex);
    enabled = m_stNtpInfo.nEnable;
  }
  return !enabled || m_iThreadTid != vz_thread_gettid() || m_bStop ? 1 : 0;
}

int CNtpHandle::HasNtpResult() {
  return m_stNtpInfo.nEnable && (m_iSyncState == kSyncResultStored || m_bStop) ? 1 : 0;
}

int CNtpHandle::CheckNtpTime(TimeSample *t) {
  if (!t) {
    vz_log_err("CNtpHandle::CheckNtpTime 0");
    return -1;
  }
  MutexLock lock(m_pResultMutex);
  if (m_iResultType == kZoneChange) {
    struct timeval now;
    if (clock_wall_get(&now) != 0) return -1;
    t->tv_sec = static_cast<int32_t>(now.tv_sec) +
                (m_stNtpInfo.nTimeZoneOffset - m_iAppliedTzOffset);
    t->tv_usec = static_cast<int32_t>(now.tv_usec);
    m_iAppliedTzOffset = m_stNtpInfo.nTimeZoneOffset;
    t->nUptime = vz_get_uptime_seconds();
    return 0;
  }
  if (m_iResultType == kNtpResult) {
    *t = m_stResult;
    t->tv_sec += m_stNtpInfo.nTimeZoneOffset;
    m_iAppliedTzOffset = m_stNtpInfo.nTimeZoneOffset;
    return 0;
  }
  return -1;
}

int CNtpHandle::GetNtpResultState() {
  MutexLock lock(m_pResultMutex);
  return m_iResultType;
}

void CNtpHandle::ResetNtpResult() {
  MutexLock lock(m_pResultMutex);
  m_iSyncState = kSyncIdle;
  m_bStop = 0;
  m_iResultType = kNoResult;
  memset(&m_stResult, 0, sizeof m_stResult);
}

int CNtpHandle::AppliedTzOffset() {
  MutexLock lock(m_pResultMutex);
  return m_iAppliedTzOffset;
}

void CNtpHandle::RestoreAppliedTzOffset(int offset) {
  MutexLock lock(m_pResultMutex);
  m_iAppliedTzOffset = offset;
}

void CNtpHandle::ForceCycle() {
  m_iCntTimeOut = -1;
  m_iLastCycleUptime = 0;
}

void CNtpHandle::OnNtpSettingChanged(int forced) {
  if (forced) {
    ForceCycle();
    return;
  }
  NtpInfo fresh;
  memset(&fresh, 0, sizeof fresh);
  CFileHandle::Instance()->GetNTPInfo(&fresh);
  if (memcmp(&fresh, &m_stNtpInfo, sizeof fresh) == 0) return;
  bool server1 = strcmp(fresh.szServer1, m_stNtpInfo.szServer1) != 0;
  bool server2 = strcmp(fresh.szServer2, m_stNtpInfo.szServer2) != 0;
  bool interval = strcmp(fresh.szInterval, m_stNtpInfo.szInterval) != 0;
  bool zone = strcmp(fresh.szTimeZone, m_stNtpInfo.szTimeZone) != 0;
  bool offset = fresh.nTimeZoneOffset != m_stNtpInfo.nTimeZoneOffset;
  bool enable = fresh.nEnable != m_stNtpInfo.nEnable;
  {
    MutexLock lock(m_pResultMutex);
    m_stNtpInfo = fresh;
  }
  if (!enable) {
    if (!fresh.nEnable) {
      CFileHandle::Instance()->SetNTPStatus(1);
      return;
    }
    if (zone) {
      MutexLock lock(m_pResultMutex);
      m_bStop = 1;
      m_iResultType = kZoneChange;
    }
    if (server1 || server2 || offset || interval) ForceCycle();
    return;
  }
  if (!fresh.nEnable) {
    CFileHandle::Instance()->SetNTPStatus(1);
    return;
  }
  CMessageHandle::SetFirstNtpSync(1);
  ForceCycle();
}
