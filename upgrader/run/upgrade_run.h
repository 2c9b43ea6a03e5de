// One run of the upgrader: the state that main keeps from start to end, and
// the steps of its order.
#ifndef UPGRADER_RUN_UPGRADE_RUN_H
#define UPGRADER_RUN_UPGRADE_RUN_H

#include <cstdint>

#include "boot_env.h"
#include "rom_file.h"
#include "rom_image.h"
#include "slateview.h"

#define MSG_UPGRADE_STATUS 4
#define UPGRADE_STATUS_CHECK_FAILED 1
#define UPGRADE_STATUS_STARTED 2
#define UPGRADE_STATUS_KILLAPPS_FAILED 3

#define UPGRADER_PROGRAM_PATH "/app/bin/upgrader"

struct UpgradeRun {
  CSlateview ui;
  env_item env[ENV_TABLE_ROWS] = {};
  rom_header header = {};
  partition_header partitions[ROM_PARTITION_MAX] = {};
  int32_t flags[ROM_PARTITION_MAX] = {};
  const char *program_path = nullptr;
  const char *rom_path = nullptr;  // file mode; null: the staging segment
  int cfg_semid = -1;
  bool same_version = false;
  bool state_read = false;
  uint32_t state = 0;
  RomFile rom_file;
  uint8_t *image = nullptr;
  uint64_t image_len = 0;

  bool shm_mode() const { return rom_path == nullptr; }
};

// Start, early endings and the steps before the image.
int CopyBins();
void EarlyExit(UpgradeRun &run);
void Broadcast(int status);
void WaitSaveLock(const UpgradeRun &run);
// Broadcasts the start, waits for the save lock and runs the kill script;
// false (after broadcasting the failure) when the script failed.
bool AnnounceAndStopApps(const UpgradeRun &run);
// 0 when locked; otherwise the run ends at once with 0.
int TakeInstanceLock(const UpgradeRun &run);
// true with run.image set; false with the failure id in *failure_id.
bool GetRomImage(UpgradeRun &run, int *failure_id);
// Writes the watchdog time 0 (three tries); false when every try failed.
bool OpenWatchDogWindow();

// Writes the selected partitions with progress; false when the write failed.
bool WriteFlash(UpgradeRun &run);

// Endings.
int FailureEnding(UpgradeRun &run, int id);
void SameVersionProgress(UpgradeRun &run);
int SuccessEnding();

#endif
