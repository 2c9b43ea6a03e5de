// Banner line of the library.
#include "ipc.h"
#include "vzlog.h"

extern "C" void ipc_show_version(void) {
  vz_log_info("Init %s, Version %s, Build at %s %s", "libipc", "1.0.0.24", __DATE__, __TIME__);
}
