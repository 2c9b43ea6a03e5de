// The factory window: open while 29/150 is set, closed after 1800 s.
#include "cfg.h"
#include "config_keys.h"
#include "process_control.h"
#include "process_table.h"
#include "supervision.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

void Reckon(SupervisionState *state) {
  int elapsed = vz_get_uptime_seconds() - state->nStartUptime;
  if (elapsed < 0) {
    // The uptime went back: start the window again from now.
    state->nStartUptime = vz_get_uptime_seconds();
    elapsed = 0;
  }
  if (elapsed <= FACTORY_WINDOW_SECONDS) {
    state->nFactoryTimer = ((FACTORY_WINDOW_SECONDS - elapsed) >> 1) + 1;
    return;
  }
  vz_log_err("time_expired---------");
  cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_CHECK_FACTORY_STATUS, 0);
  RetryKillProcess(processList[MONITOR_PROCESS_ID_PREFSD].nPid);
  processList[MONITOR_PROCESS_ID_PREFSD].bEnable = 0;
}

}  // namespace

void FactoryTimerTick(SupervisionState *state) {
  if (state->nFactoryTimer == FACTORY_TIMER_OFF) return;
  if (state->nFactoryTimer == 0) Reckon(state);
  state->nFactoryTimer--;
  vz_log_err("--taskkeeper-------check_time_expired=%d--", state->nFactoryTimer);
}
