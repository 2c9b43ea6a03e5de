// The steps before the image: the /bin copy, broadcasts, the save lock, the
// watchdog window and the single-instance lock.
#include <cstring>

#include "command_runner.h"
#include "ipc.h"
#include "run_pause.h"
#include "semctrl.h"
#include "upgrade_run.h"
#include "upgrader_control.h"
#include "vzlog.h"

int CopyBins() {
  for (int attempt = 0; attempt < 5; attempt++) {
    if (cmd_run("cp /bin/ /tmp/ -rf", 0, 0) == 0) return 0;
    upgrader_pause(1);
  }
  return -1;
}

void EarlyExit(UpgradeRun &run) {
  ipc_unregister();
  vz_log_deinit();
  run.ui.Deinit();
}

void Broadcast(int status) { ipc_broadcast(MSG_UPGRADE_STATUS, status, 0, nullptr, 0); }

void WaitSaveLock(const UpgradeRun &run) {
  if (run.cfg_semid < 0) return;
  for (int attempt = 0; attempt < 10; attempt++) {
    if (vz_sem_trylock(SEM_KEY_SAVE_FILE) == 0) return;
    upgrader_pause(1);
  }
}

bool AnnounceAndStopApps(const UpgradeRun &run) {
  Broadcast(UPGRADE_STATUS_STARTED);
  upgrader_pause(3);
  WaitSaveLock(run);
  if (kill_apps() == 0) return true;
  Broadcast(UPGRADE_STATUS_KILLAPPS_FAILED);
  return false;
}

bool OpenWatchDogWindow() {
  for (int attempt = 0; attempt < 3; attempt++)
    if (CloseWatchDog(0) == 0) return true;
  return false;
}

namespace {

int TryLock(int key, const char *label) {
  if (vz_sem_get(key) < 0) vz_log_err("get %s failed!\n", label);
  vz_log_debug("wait lock %s\n", label);
  if (vz_sem_trylock(key) == -1) {
    vz_log_err("lock %s failed\n", label);
    return -1;
  }
  vz_log_debug("locked %s\n", label);
  return 0;
}

}  // namespace

int TakeInstanceLock(const UpgradeRun &run) {
  const char *path = run.program_path;
  if (strcmp(path, UPGRADER_PROGRAM_PATH) == 0) return TryLock(SEM_KEY_UPGRADER_PROCESS, "upgrader_process");
  if (strncmp(path, "/tmp/upgrader_tool", 18) == 0)
    return TryLock(SEM_KEY_UPGRADER_TOOL_PROCESS, "upgrader_tool_process");
  vz_log_debug("upgrader path error\n");
  return -1;
}
