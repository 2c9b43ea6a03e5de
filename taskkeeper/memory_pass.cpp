// Memory watch of the rows with bCheckMem: zombies and growth are killed.
#include "cfg.h"
#include "config_keys.h"
#include "proc_files.h"
#include "process_control.h"
#include "process_table.h"
#include "supervision.h"
#include "vzlog.h"

namespace {

constexpr uint32_t kMemoryPassPeriod = 60;
constexpr uint32_t kMemoryPassAt = 59;
constexpr uint32_t kSettleTicks = 10;

bool IsBusy() { return cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_BUSY_STATUS, 0) > 1; }

bool IsWatched(const MonitorProcessInfo &row, int pid, uint32_t count) {
  return pid != 0 && row.bCheckMem == 1 && count - row.nStartCount > kSettleTicks;
}

enum class RowResult { kDone, kEndPass };

// pid: the row's process id, read once for the whole check.
RowResult CheckRow(MonitorProcessInfo &row, int pid) {
  // A zombie's size reads 0, so its state is looked at before any size.
  if (pid > 1 && GetProcessState(pid) == PROCESS_STATE_ZOMBIE) {
    vz_log_err("Unknow Process:%s zombie, Just Kill", row.szName);
    RetryKillProcess(pid);
    return RowResult::kDone;
  }
  uint32_t size = GetProcessVmSize(static_cast<unsigned>(pid));
  uint32_t baseline = row.nOriMem;
  vz_log_debug("memory use %s:%d KB, ori is %d KB", row.szName, size, baseline);
  if (baseline == 0 || baseline < row.nMemMin || size == 0) {
    row.nOriMem = size;
    return RowResult::kDone;
  }
  uint32_t limit = baseline + row.nMemInc;
  if (size < limit) return RowResult::kDone;
  size = GetProcessVmSize(static_cast<unsigned>(pid));
  if (size < limit) return RowResult::kDone;
  if (IsBusy()) {
    vz_log_debug("use too many memory, taskkeeper break in busy panelapp status...");
    return RowResult::kEndPass;
  }
  vz_log_err("memory use %s:%d KB, ori is %d KB", row.szName, size, baseline);
  if (RetryKillProcess(pid) < 0) {
    vz_log_err("Kill %s failed.", row.szName);
  } else {
    vz_log_err("Kill %s successful.", row.szName);
  }
  return RowResult::kDone;
}

}  // namespace

void MemoryPass(uint32_t count) {
  if (count % kMemoryPassPeriod != kMemoryPassAt) return;
  if (IsBusy()) {
    vz_log_debug("taskkeeper break in busy panelapp status...");
    return;
  }
  for (MonitorProcessInfo &row : processList) {
    int pid = row.nPid;
    if (!IsWatched(row, pid, count)) continue;
    if (CheckRow(row, pid) == RowResult::kEndPass) return;
  }
}
