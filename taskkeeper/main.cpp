// taskkeeper: starts the device's programs and supervises them.
#include "cfg.h"
#include "ipc.h"
#include "log_option.h"
#include "malloc_arenas.h"
#include "process_table.h"
#include "signals.h"
#include "startup.h"
#include "supervision.h"
#include "vzlib.h"
#include "vzlog.h"

int main(int argc, char *argv[]) {
  UseOneMallocArena();
  set_quitflag(0);
  g_bBeacondPresent = vz_file_exists("/app/bin/beacond");
  InstallSignalHandlers();
  cfg_init(0);
  vz_log_init("taskkeeper", SettleLogLevel(argc, argv));
  if (CreateProcessMutex() != 0) return 0;
  PrintVersion();
  RegisterWithSysmon();
  StartIpc();
  SupervisionState state;
  if (PrepareSupervision(&state) != 0) return 0;
  PrepareProcessTable();
  ArmFactoryTimer(&state);
  RunSupervisionLoop(&state);
  EndSupervision(&state);
  return 0;
}
