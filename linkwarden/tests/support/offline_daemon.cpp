#include "offline_daemon.h"

#include <cstdlib>

#include "cfg.h"
#include "config_keys.h"

OfflineDaemon::OfflineDaemon() : DaemonProcess(DaemonPath()) {
  setenv("DEVCTRL_LAN_PORT", "lwtest_nolan0", 1);
  setenv("DEVCTRL_PC_PORT", "lwtest_nopc0", 1);
  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_TYPE, STATIC_IP);
}

OfflineDaemon::~OfflineDaemon() {
  Stop();
  unsetenv("DEVCTRL_LAN_PORT");
  unsetenv("DEVCTRL_PC_PORT");
}
