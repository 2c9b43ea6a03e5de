#include "upgrader_control.h"
#include "vzlog.h"

int config_to_factory() {
  vz_log_debug("%s", "config_to_factory");
  system_ex("touch /data/config_factory", 5, 1);
  system_ex("touch /data/GuideAssitant", 5, 1);
  return 0;
}
