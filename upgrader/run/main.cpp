// upgrader: checks a staged firmware ROM image, writes it to the flash and
// restarts the device.
#include <unistd.h>

#include "command_runner.h"
#include "ipc.h"
#include "rom_check.h"
#include "run_pause.h"
#include "semctrl.h"
#include "upgrade_run.h"
#include "upgrader_control.h"
#include "vzlog.h"

namespace {

int CheckImage(UpgradeRun &run) {
  int r = rom_pack_check(run.image, run.image_len, run.env, &run.header, run.partitions, run.flags);
  if (r == UPD_MSG_ROM_VERSION_SAME) run.same_version = true;
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  UpgradeRun run;  // the UI client first; its debug line precedes the log
  vz_log_init("upgrader", 7);
  vz_log_info("\n\nInit %s, Version %s, Build at %s %s\n", "upgrader", UPGRADER_VERSION, __DATE__, __TIME__);

  InstallSignalHandlers();
  ipc_register(IPC_ID_UPGRADER);
  cmd_run("ln -fs /tmp/bin/busybox /tmp/reboot", 0, 0);
  CloseWatchDog(120);

  if (CopyBins() != 0) {
    vz_log_err("copy_bins failed!\n");
    EarlyExit(run);
    return -189;
  }
  if (argc > 3) {
    vz_log_info("\nusage: %s  or  %s rom_file\n", argv[0], argv[0]);
    EarlyExit(run);
    return -200;
  }
  run.cfg_semid = vz_sem_get(SEM_KEY_SAVE_FILE);
  if (run.cfg_semid < 0) vz_log_err("SEM_KEY_SAVE_FILE get failed! Is save mode?\n");
  vz_log_debug("cfg_semid:%x\n", run.cfg_semid);
  if (argc != 1 && argc != 2) {
    vz_log_info("arg error please check!");
    return -1;
  }
  run.program_path = argv[0];
  run.rom_path = argc == 2 ? argv[1] : nullptr;

  if (!AnnounceAndStopApps(run)) return FailureEnding(run, -192);
  vz_log_err("############# kill all app ###############");
  upgrader_pause(3);

  if (run.ui.Init() < 0) {
    vz_log_err("Slateview init failed!\n");
    EarlyExit(run);
    return 0;
  }
  run.ui.PrintVersion();
  if (!run.shm_mode() && access(run.rom_path, F_OK) != 0) {
    vz_log_err("/testQ17.rom isnot exist !\n");
    return FailureEnding(run, -199);
  }
  if (!OpenWatchDogWindow()) return FailureEnding(run, -190);
  if (TakeInstanceLock(run) != 0) return 0;

  int failure_id = 0;
  if (!GetRomImage(run, &failure_id)) return FailureEnding(run, failure_id);
  int checked = CheckImage(run);
  if (checked < 0 && !run.same_version) {
    vz_log_err("rom pack check failed! ID:%d\n", checked);
    Broadcast(UPGRADE_STATUS_CHECK_FAILED);
    upgrader_pause(3);
    return FailureEnding(run, checked);
  }

  if (!AnnounceAndStopApps(run)) return FailureEnding(run, -192);
  if (upgrader_tool_check(run.program_path, run.rom_path) == 0) {
    vz_log_debug("upgrader_tool_check /tmp/upgrader_tool exist\n");
    if (run.shm_mode()) vz_sem_unlock(SEM_KEY_MEMORY);
    return 0;
  }

  if (run.same_version)
    SameVersionProgress(run);
  else if (!WriteFlash(run))
    return FailureEnding(run, 0);
  return SuccessEnding();
}
