#include "process_control.h"

#include <csignal>
#include <unistd.h>

#include "process_table.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

constexpr uint32_t kStartSpacingTicks = 9;
constexpr int kKillTries = 5;
constexpr useconds_t kKillRetryPauseUs = 500000;

}  // namespace

int StartProcess(int index) {
  TryStartProcess(index);
  return 0;
}

bool TryStartProcess(int index) {
  if (!IsProcessIndex(index)) return false;
  MonitorProcessInfo &row = processList[index];
  if (row.bEnable == 0) return false;
  uint32_t count = g_nTickCount;
  if (count != 0 && count - row.nStartCount <= kStartSpacingTicks) return false;
  if (index == MONITOR_PROCESS_ID_SYSLOGD) {
    vz_log_err("killall syslogd");
    vz_system_ex("killall syslogd", 5, 3);
  }
  row.nStartCount = count;
  row.nOriMem = 0;
  if (vz_system_ex(row.szCmdLine, 5, 0) < 0) {
    vz_log_err("RUN %s failed.", row.szCmdLine);
    return false;
  }
  vz_log_err("RUN %s success, processList[%d].nPid = %d", row.szCmdLine, index, row.nPid.load());
  return true;
}

void UpdateProcess(int index) {
  if (!IsProcessIndex(index)) return;
  MonitorProcessInfo &row = processList[index];
  row.bEnable = static_cast<uint8_t>(IsProcessEnabled(index));
  if (row.bEnable != 0 && row.nPid == 0) StartProcess(index);
}

int RetryKillProcess(int pid) {
  if (pid <= 1) return -1;
  for (int i = 0; i < kKillTries; i++) {
    if (kill(pid, SIGKILL) == 0) return 0;
    usleep(kKillRetryPauseUs);
  }
  return -1;
}
