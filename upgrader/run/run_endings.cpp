// How a run ends once the applications are stopped.
#include "command_runner.h"
#include "run_pause.h"
#include "upgrade_run.h"
#include "upgrader_control.h"
#include "vzlog.h"

int FailureEnding(UpgradeRun &run, int id) {
  run.rom_file.Release();
  vz_log_debug("upgrader_state:%x\n", run.state_read ? run.state : 0u);
  for (int countdown = 3; countdown >= 0; countdown--) {
    run.ui.ShowUpgradingFailedInfoWithID(0, id, countdown);
    upgrader_pause(1);
  }
  CloseWatchDog(2);
  upgrader_pause(10);
  return 0;
}

void SameVersionProgress(UpgradeRun &run) {
  for (int percent = 16; percent <= 96; percent += 10) {
    run.ui.SetUpgradingProgressBar(percent);
    upgrader_pause(1);
  }
  run.ui.SetUpgradingProgressBar(100);
}

int SuccessEnding() {
  system_ex("rm -rf /config/etc/", 5, 3);
  upgrader_pause(2);
  reboot_device();
  upgrader_pause(3);
  CloseWatchDog(1);
  return 0;
}
