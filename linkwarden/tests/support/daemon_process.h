// The real daemon as a child process under the test's device root, with its
// wired ports missing so that nothing changes the network.
#ifndef LINKWARDEN_TESTS_SUPPORT_DAEMON_PROCESS_H
#define LINKWARDEN_TESTS_SUPPORT_DAEMON_PROCESS_H

#include <sys/types.h>

#include <string>

class DaemonProcess {
 public:
  // Sets the port names; the LAN type is set static so that no DHCP client
  // starts. Needs DEVICE_ROOT set (a TempRoot) before it is made.
  DaemonProcess();
  // Kills the daemon (SIGKILL) when it was started.
  ~DaemonProcess();
  DaemonProcess(const DaemonProcess &) = delete;
  DaemonProcess &operator=(const DaemonProcess &) = delete;

  // Starts the daemon without arguments; false when it could not start.
  bool Start();
  // Waits for the daemon to end; its wait status.
  int Wait();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

#endif
