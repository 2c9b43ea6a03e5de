// Device files of the utility library.
#include "vzlib.h"

#include <sys/stat.h>
#include <unistd.h>

#include "device_root.h"

extern "C" {

int vz_file_exists(const char *path) {
  if (!path || !path[0]) return 0;
  struct stat st;
  return stat(DevicePath(path), &st) == 0;
}

int vz_file_delete(const char *path) {
  if (!path || !path[0]) return -1;
  return unlink(DevicePath(path)) == 0 ? 0 : -1;
}

}  // extern "C"
