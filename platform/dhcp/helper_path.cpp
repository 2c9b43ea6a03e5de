#include "helper_path.h"

#include <unistd.h>

std::string EventHelperPath() {
  const char *helper = DHCP_EVENT_HELPER_PATH;
  return access(helper, X_OK) == 0 ? helper : "";
}
