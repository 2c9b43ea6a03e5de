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

bool IsWatched(const MonitorProcessInfo &row, uint32_t count) {
  return row.nPid != 0 && row.bCheckMem == 1 && count - row.nStartCount > kSettleTicks;
}

enum class RowResult { kDone, kEndPass };

RowResult CheckRow(MonitorProcessInfo &row) {
  // A zombie's size reads 0, so its state is looked at before any size.
  if (row.nPid > 1 && GetProcessState(row.nPid) == PROCESS_STATE_ZOMBIE) {
    vz_log_err("Unknow Process:%s zombie, Just Kill", row.szName);
    RetryKillProcess(row.nPid);
    return RowResult::kDone;
  }
  uint32_t size = GetProcessVmSize(static_cast<unsigned>(row.nPid));
  vz_log_debug("memory use %s:%d KB, ori is %d KB", row.szName, size, row.nOriMem);
  if (row.nOriMem == 0 || row.nOriMem < row.nMemMin || size == 0) {
    row.nOriMem = size;
    return RowResult::kDone;
  }
  uint32_t limit = row.nOriMem + row.nMemInc;
  if (size < limit) return RowResult::kDone;
  size = GetProcessVmSize(static_cast<unsigned>(row.nPid));
  if (size < limit) return RowResult::kDone;
  if (IsBusy()) {
    vz_log_debug("use too many memory, taskkeeper break in busy panelapp status...");
    return RowResult::kEndPass;
  }
  vz_log_err("memory use %s:%d KB, ori is %d KB", row.szName, size, row.nOriMem);
  if (RetryKillProcess(row.nPid) < 0) {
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
    if (!IsWatched(row, count)) continue;
    if (CheckRow(row) == RowResult::kEndPass) return;
  }
}
