#include "ipc_address.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device_root.h"

int ipc_make_address(int id, struct sockaddr_un *addr) {
  memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  char device_path[32];
  snprintf(device_path, sizeof device_path, "%s%d", "/var/ipc/", id);
  // A cut path would name another socket: refuse it instead.
  if (devroot_path(device_path, addr->sun_path, sizeof addr->sun_path) != 0) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return 0;
}
