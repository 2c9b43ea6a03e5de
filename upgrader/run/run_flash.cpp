// The flash write of a run whose image passed its check.
#include <algorithm>

#include "flash_writer.h"
#include "upgrade_run.h"
#include "upgrader_control.h"
#include "vzlog.h"

bool WriteFlash(UpgradeRun &run) {
  CloseWatchDog(120);
  run.ui.SetUpgradingProgressBar(30);
  int count = static_cast<int>(std::min<uint32_t>(run.header.partition_num, ROM_PARTITION_MAX));
  if (burn_partitions(run.image, run.env, count, run.partitions, run.flags, &run.ui) < 0) {
    vz_log_err("burn flash failed!\n");
    return false;
  }
  run.ui.SetUpgradingProgressBar(100);
  vz_log_info("rom upgrader completed5!\n");
  return true;
}
