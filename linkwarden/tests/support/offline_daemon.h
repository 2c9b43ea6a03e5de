// The real daemon under the test's device root, with its wired ports
// missing so that nothing changes the network.
#ifndef LINKWARDEN_TESTS_SUPPORT_OFFLINE_DAEMON_H
#define LINKWARDEN_TESTS_SUPPORT_OFFLINE_DAEMON_H

#include "daemon_path.h"
#include "daemon_process.h"

class OfflineDaemon : public DaemonProcess {
 public:
  // Sets the port names; the LAN type is set static so that no DHCP client
  // starts. Needs DEVICE_ROOT set (a TempRoot) before it is made.
  OfflineDaemon();
  ~OfflineDaemon();
  // Starts the daemon without arguments.
  bool Start() { return DaemonProcess::Start({"linkwarden"}); }
};

#endif
