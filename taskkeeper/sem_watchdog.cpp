// Watchdog over the semaphores of the watched range: a key that stays held
// for six consecutive tries is released by force.
#include "alarms.h"
#include "supervision.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

constexpr uint8_t kMaxFailedTries = 5;

}  // namespace

void SemaphoreWatchdog(uint32_t count, uint8_t *TryLockCount) {
  if (count % 2 == 0 || !TryLockCount) return;
  for (int k = 0; k < SEM_KEY_COUNT; k++) {
    int key = SEM_KEY_BASE + k;
    if (vz_sem_trylock(key) == 0) {
      vz_sem_unlock(key);
      TryLockCount[k] = 0;
      continue;
    }
    TryLockCount[k]++;
    if (TryLockCount[k] > kMaxFailedTries) {
      vz_sem_unlock(key);
      TryLockCount[k] = 0;
    }
    vz_log_debug("TryLockCount[%d] = %d", k, TryLockCount[k]);
    ReportSemBlocked(key);
  }
}
