#include "nand_sim.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

struct NandDevice {
  mtd_geometry geometry{0, 0x20000, 2048};
  std::set<uint32_t> bad, fail_write, fail_erase, fail_badquery;
  bool fail_info = false;
  std::vector<bool> page_erased;  // false: written since its last erase
};

std::mutex g_lock;
std::map<int, std::unique_ptr<NandDevice>> g_devices;

NandDevice *Find(int fd) {
  auto it = g_devices.find(fd);
  return it == g_devices.end() ? nullptr : it->second.get();
}

void ReadNumbers(const char *rest, std::set<uint32_t> *out) {
  char *end = nullptr;
  for (const char *p = rest;; p = end) {
    unsigned long v = strtoul(p, &end, 0);
    if (end == p) return;
    out->insert(static_cast<uint32_t>(v));
  }
}

void ReadSettings(const char *path, NandDevice *dev) {
  FILE *f = fopen(path, "re");
  if (!f) return;
  char line[512];
  while (fgets(line, sizeof line, f)) {
    char key[32];
    int used = 0;
    if (sscanf(line, "%31s %n", key, &used) != 1) continue;
    const char *rest = line + used;
    if (!strcmp(key, "erasesize")) dev->geometry.erasesize = static_cast<uint32_t>(strtoul(rest, nullptr, 0));
    if (!strcmp(key, "writesize")) dev->geometry.writesize = static_cast<uint32_t>(strtoul(rest, nullptr, 0));
    if (!strcmp(key, "bad")) ReadNumbers(rest, &dev->bad);
    if (!strcmp(key, "fail_write")) ReadNumbers(rest, &dev->fail_write);
    if (!strcmp(key, "fail_erase")) ReadNumbers(rest, &dev->fail_erase);
    if (!strcmp(key, "fail_badquery")) ReadNumbers(rest, &dev->fail_badquery);
    if (!strcmp(key, "fail_info")) dev->fail_info = true;
  }
  fclose(f);
}

int Fail(int err) {
  errno = err;
  return -1;
}

// Block number of a byte offset, for the simulated geometry.
uint32_t BlockOf(const NandDevice &dev, uint64_t offset) {
  return static_cast<uint32_t>(offset / dev.geometry.erasesize);
}

}  // namespace

int nand_sim_attach(int fd, const char *settings_path) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  auto dev = std::make_unique<NandDevice>();
  ReadSettings(settings_path, dev.get());
  if (dev->geometry.erasesize == 0 || dev->geometry.writesize == 0 ||
      dev->geometry.erasesize % dev->geometry.writesize != 0)
    return Fail(EINVAL);
  dev->geometry.size = static_cast<uint32_t>(st.st_size);
  dev->page_erased.assign(dev->geometry.size / dev->geometry.writesize, false);
  std::lock_guard<std::mutex> hold(g_lock);
  g_devices[fd] = std::move(dev);
  return 0;
}

int nand_sim_has(int fd) {
  std::lock_guard<std::mutex> hold(g_lock);
  return Find(fd) != nullptr;
}

void nand_sim_detach(int fd) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_devices.erase(fd);
}

int nand_sim_block_is_bad(int fd, uint64_t offset) {
  std::lock_guard<std::mutex> hold(g_lock);
  NandDevice *dev = Find(fd);
  if (!dev || offset >= dev->geometry.size) return Fail(EINVAL);
  uint32_t block = BlockOf(*dev, offset);
  if (dev->fail_badquery.count(block)) return Fail(EIO);
  return dev->bad.count(block) ? 1 : 0;
}

int nand_sim_get_info(int fd, mtd_geometry *geometry) {
  std::lock_guard<std::mutex> hold(g_lock);
  NandDevice *dev = Find(fd);
  if (!dev || !geometry) return Fail(EINVAL);
  if (dev->fail_info) return Fail(EIO);
  *geometry = dev->geometry;
  return 0;
}

int nand_sim_erase(int fd, uint32_t start, uint32_t length) {
  std::lock_guard<std::mutex> hold(g_lock);
  NandDevice *dev = Find(fd);
  if (!dev) return Fail(EINVAL);
  const mtd_geometry &g = dev->geometry;
  uint64_t end = static_cast<uint64_t>(start) + length;
  if (length == 0 || start % g.erasesize || length % g.erasesize || end > g.size) return Fail(EINVAL);
  for (uint64_t at = start; at < end; at += g.erasesize) {
    uint32_t block = BlockOf(*dev, at);
    if (dev->bad.count(block) || dev->fail_erase.count(block)) return Fail(EIO);
  }
  std::vector<uint8_t> ones(g.erasesize, 0xFF);
  for (uint64_t at = start; at < end; at += g.erasesize) {
    if (pwrite(fd, ones.data(), ones.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(ones.size()))
      return Fail(EIO);
    for (uint64_t page = at / g.writesize; page < (at + g.erasesize) / g.writesize; page++)
      dev->page_erased[page] = true;
  }
  return 0;
}

ssize_t nand_sim_write(int fd, const void *data, size_t len) {
  std::lock_guard<std::mutex> hold(g_lock);
  NandDevice *dev = Find(fd);
  if (!dev) return Fail(EINVAL);
  const mtd_geometry &g = dev->geometry;
  off_t pos = lseek(fd, 0, SEEK_CUR);
  if (pos < 0) return -1;
  uint64_t start = static_cast<uint64_t>(pos);
  uint64_t end = start + len;
  if (start % g.writesize || len % g.writesize || end > g.size) return Fail(EINVAL);
  for (uint64_t at = start; at < end; at += g.writesize) {
    uint32_t block = BlockOf(*dev, at);
    if (dev->bad.count(block) || dev->fail_write.count(block)) return Fail(EIO);
    if (!dev->page_erased[at / g.writesize]) return Fail(EIO);
  }
  ssize_t n = write(fd, data, len);
  if (n != static_cast<ssize_t>(len)) return n < 0 ? -1 : Fail(EIO);
  for (uint64_t page = start / g.writesize; page < end / g.writesize; page++) dev->page_erased[page] = false;
  return n;
}
