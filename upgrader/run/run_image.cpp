// Where the run's ROM image comes from: the staging segment or a mapped file.
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "run_pause.h"
#include "semctrl.h"
#include "upgrade_run.h"
#include "upgrader_control.h"
#include "upgrader_shm.h"
#include "vzlog.h"

namespace {

constexpr unsigned kRomLockWaitSeconds = 60;
constexpr useconds_t kRomLockPollUs = 50000;

// The lock has no undo: a holder that died keeps it for good, so the wait
// is bounded and the run then ends like a failed attach (the failure ending
// hands the device back to its watchdog).
bool LockRomSegment() {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(upgrader_seconds_ms(kRomLockWaitSeconds));
  while (vz_sem_trylock(SEM_KEY_MEMORY) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(kRomLockPollUs);
  }
  return true;
}

bool GetSegmentImage(UpgradeRun &run, int *failure_id) {
  if (vz_sem_get(SEM_KEY_MEMORY) < 0) vz_log_err("get memory_semid failed!\n");
  vz_log_debug("wait lock memory_semid\n");
  if (!LockRomSegment()) {
    vz_log_err("lock memory_semid failed\n");
    *failure_id = -198;
    return false;
  }
  vz_log_debug("locked memory_semid");
  unsigned long size = 0;
  void *segment = attach_rom_shm(&size);
  if (!segment || size <= UPGRADER_SHM_ROM_OFFSET) {
    *failure_id = -198;
    return false;
  }
  vz_log_debug("mem_addr:0x%x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(segment)));
  run.state = upgrader_shm_get_state(segment);
  run.state_read = true;
  if (run.state == UPGRADER_STATE_FAILED || run.state == UPGRADER_STATE_FAILED2) {
    vz_log_info("upgrader_state is failed\n");
    *failure_id = -199;
    return false;
  }
  run.image = upgrader_shm_rom(segment);
  run.image_len = size - UPGRADER_SHM_ROM_OFFSET;
  vz_log_debug("rom_addr:%x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(run.image)));
  return true;
}

}  // namespace

bool GetRomImage(UpgradeRun &run, int *failure_id) {
  if (run.shm_mode()) return GetSegmentImage(run, failure_id);
  if (!run.rom_file.Map(run.rom_path)) {
    *failure_id = 0;
    return false;
  }
  run.image = run.rom_file.data();
  run.image_len = run.rom_file.size();
  return true;
}
