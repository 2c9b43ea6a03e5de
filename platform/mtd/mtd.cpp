/*
 * Wraps the MTD ioctls and plain file calls around a descriptor that mtd_open hands out and
 * mtd_close takes back. With DEVICE_SEAM defined, a regular file gets a simulator attached at
 * open, and the query, erase and write calls go there while nand_sim_has(fd) holds. mtd_skip moves
 * the descriptor's own position in both cases.
 */
#include "mtd.h"

#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "device_root.h"

#ifdef DEVICE_SEAM
#include <string>

#include "nand_sim.h"
#endif

int mtd_open(int n) {
  char path[32];
  snprintf(path, sizeof path, "/dev/mtd%d", n);
  DevicePath host(path);
  int fd = open(host, O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
#ifdef DEVICE_SEAM
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string settings = std::string(host.c_str()) + ".nand";
    if (nand_sim_attach(fd, settings.c_str()) != 0) {
      close(fd);
      return -1;
    }
  }
#endif
  return fd;
}

void mtd_close(int fd) {
  if (fd < 0) return;
#ifdef DEVICE_SEAM
  // Detached before the close: once closed, the same number can be given to another open file,
  // which could then pass for a simulated device.
  nand_sim_detach(fd);
#endif
  close(fd);
}

int mtd_block_is_bad(int fd, uint64_t offset) {
#ifdef DEVICE_SEAM
  if (nand_sim_has(fd)) return nand_sim_block_is_bad(fd, offset);
#endif
  loff_t at = static_cast<loff_t>(offset);
  int r = ioctl(fd, MEMGETBADBLOCK, &at);
  // Folds the ioctl's result into three values, so callers must test for -1 apart from 1: a failed
  // query does not mean a good block.
  return r < 0 ? -1 : (r == 1 ? 1 : 0);
}

int mtd_get_info(int fd, mtd_geometry *geometry) {
#ifdef DEVICE_SEAM
  if (nand_sim_has(fd)) return nand_sim_get_info(fd, geometry);
#endif
  mtd_info_user info{};
  if (ioctl(fd, MEMGETINFO, &info) < 0) return -1;
  geometry->size = info.size;
  geometry->erasesize = info.erasesize;
  geometry->writesize = info.writesize;
  return 0;
}

int mtd_erase(int fd, uint32_t start, uint32_t length) {
#ifdef DEVICE_SEAM
  if (nand_sim_has(fd)) return nand_sim_erase(fd, start, length);
#endif
  erase_info_user erase{start, length};
  return ioctl(fd, MEMERASE, &erase) < 0 ? -1 : 0;
}

ssize_t mtd_write(int fd, const void *data, size_t len) {
#ifdef DEVICE_SEAM
  if (nand_sim_has(fd)) return nand_sim_write(fd, data, len);
#endif
  return write(fd, data, len);
}

off_t mtd_skip(int fd, off_t delta) { return lseek(fd, delta, SEEK_CUR); }
