#include "daemon_process.h"

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cfg.h"
#include "config_keys.h"
#include "daemon_path.h"

extern char **environ;

DaemonProcess::DaemonProcess() {
  setenv("DEVCTRL_LAN_PORT", "lwtest_nolan0", 1);
  setenv("DEVCTRL_PC_PORT", "lwtest_nopc0", 1);
  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_TYPE, STATIC_IP);
}

DaemonProcess::~DaemonProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unsetenv("DEVCTRL_LAN_PORT");
  unsetenv("DEVCTRL_PC_PORT");
}

bool DaemonProcess::Start() {
  std::string path = DaemonPath();
  if (access(path.c_str(), X_OK) != 0) return false;
  char arg0[] = "linkwarden";
  char *argv[] = {arg0, nullptr};
  return posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) == 0;
}

int DaemonProcess::Wait() {
  int status = -1;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}
