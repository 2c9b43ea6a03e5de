// The block walk over one MTD partition.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "flash_writer.h"
#include "mtd.h"
#include "rom_codes.h"
#include "slateview.h"
#include "vzlog.h"

namespace {

class MtdDevice {
 public:
  explicit MtdDevice(int n) : fd_(mtd_open(n)) {}
  ~MtdDevice() { mtd_close(fd_); }
  MtdDevice(const MtdDevice &) = delete;
  MtdDevice &operator=(const MtdDevice &) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// One partition's layout and where its blocks come from.
struct Plan {
  const uint8_t *data;
  const uint8_t *head;  // replaces the data's first ENCRYPTED_HEAD_SIZE bytes when set
  uint32_t size;
  uint32_t part_blocks;
  uint32_t data_blocks;
  uint32_t tail;
};

bool BlockIsBad(int fd, uint64_t offset) {
  int r = mtd_block_is_bad(fd, offset);
  if (r < 0) {
    vz_log_err("ioctl error MEMGETBADBLOCK [%s-%d] errno=%d", "check_bad_block", 1186, errno);
    return true;
  }
  if (r == 1) {
    vz_log_err("[%s-%d] MEMGETBADBLOCK found a bad block at 0x%x, skip it", "check_bad_block", 1192,
               static_cast<unsigned>(offset));
    return true;
  }
  return false;
}

// Refuses what cannot be written whole before anything is erased: a geometry
// that cannot be asked or is not of 128 KiB blocks (-82), a range beyond the
// device or data beyond its good blocks (-81).
int CheckFits(int fd, const Plan &plan) {
  mtd_geometry geometry;
  if (mtd_get_info(fd, &geometry) != 0) {
    vz_log_err("[%s-%d] errno=%d", "write_mtd_flash_with_progress", 1269, errno);
    return UPD_MSG_FLASH_ERASE_ERR;
  }
  if (geometry.erasesize != FLASH_BLOCK_SIZE) {
    vz_log_err("------------FLASH_BLOCK_SIZE------ERROR---------------meminfo.erasesize = 0x%x\n",
               geometry.erasesize);
    return UPD_MSG_FLASH_ERASE_ERR;
  }
  if (static_cast<uint64_t>(plan.part_blocks) * FLASH_BLOCK_SIZE > geometry.size) {
    vz_log_err("partition of %u blocks is beyond the device of 0x%x bytes\n", plan.part_blocks, geometry.size);
    return UPD_MSG_FLASH_WRITE_ERR;
  }
  uint32_t needed = plan.data_blocks + (plan.tail ? 1 : 0);
  uint32_t good = 0;
  for (uint32_t b = 0; b < plan.part_blocks && good < needed; b++)
    good += mtd_block_is_bad(fd, static_cast<uint64_t>(b) << FLASH_BLOCK_SHIFT) == 0;
  if (good < needed) {
    vz_log_err("data of %u blocks does not fit into %u good blocks\n", needed, good);
    return UPD_MSG_FLASH_WRITE_ERR;
  }
  return 0;
}

// Block j of the data (j < data_blocks, or j == data_blocks for the tail):
// straight from the image, or through buffer when the head or the tail needs it.
const uint8_t *BlockBytes(const Plan &plan, uint32_t j, std::vector<uint8_t> &buffer) {
  const uint8_t *src = plan.data + static_cast<size_t>(j) * FLASH_BLOCK_SIZE;
  bool is_tail = j == plan.data_blocks;
  bool has_head = j == 0 && plan.head && plan.size >= ENCRYPTED_HEAD_SIZE;
  if (!is_tail && !has_head) return src;
  buffer.assign(FLASH_BLOCK_SIZE, 0xFF);
  memcpy(buffer.data(), src, is_tail ? plan.tail : FLASH_BLOCK_SIZE);
  if (has_head) memcpy(buffer.data(), plan.head, ENCRYPTED_HEAD_SIZE);
  return buffer.data();
}

int EraseBlock(int fd, uint64_t offset) {
  int r = mtd_erase(fd, static_cast<uint32_t>(offset), FLASH_BLOCK_SIZE);
  if (r == 0) return 0;
  vz_log_err("Adding [%s-%d] nRet=%d", "non_region_erase", 1169, r);
  vz_log_err("[%s-%d] errno=%d", "write_mtd_flash_with_progress", 1269, errno);
  return UPD_MSG_FLASH_ERASE_ERR;
}

int WriteBlock(int fd, const Plan &plan, uint32_t j, std::vector<uint8_t> &buffer) {
  if (j > plan.data_blocks) return 0;
  if (j == plan.data_blocks) {
    vz_log_debug("last size:%x\n", plan.tail);
    if (plan.tail == 0) return 0;
  }
  const uint8_t *bytes = BlockBytes(plan, j, buffer);
  if (mtd_write(fd, bytes, FLASH_BLOCK_SIZE) != static_cast<ssize_t>(FLASH_BLOCK_SIZE)) {
    int err = errno;
    if (j == plan.data_blocks)
      vz_log_err("[%s-%d] errno=%d, strerror = %s\n", "write_mtd_flash_with_progress", 1305, err, strerror(err));
    else
      vz_log_err("[%s-%d] errno=%d\n", "write_mtd_flash_with_progress", 1282, err);
    return UPD_MSG_FLASH_WRITE_ERR;
  }
  if (j == plan.data_blocks) vz_log_err("write done\n");
  return 0;
}

int WalkBlocks(int fd, const Plan &plan, int base, unsigned step, CSlateview *ui) {
  std::vector<uint8_t> buffer;
  uint32_t j = 0;
  for (uint64_t offset = 0; offset < static_cast<uint64_t>(plan.part_blocks) * FLASH_BLOCK_SIZE;
       offset += FLASH_BLOCK_SIZE) {
    if (BlockIsBad(fd, offset)) {
      if (mtd_skip(fd, FLASH_BLOCK_SIZE) < 0) return UPD_MSG_FLASH_ERASE_ERR;
      continue;
    }
    int r = EraseBlock(fd, offset);
    if (r == 0) r = WriteBlock(fd, plan, j, buffer);
    if (r != 0) return r;
    j++;
    if (ui) ui->SetUpgradingProgressBar(base + static_cast<int>((step * j) / plan.part_blocks));
  }
  return 0;
}

}  // namespace

int write_partition_to_mtd(const partition_header *ph, const uint8_t *data, const uint8_t *head,
                           const env_item *env, int *progress, int n, CSlateview *ui) {
  unsigned step = n > 0 ? 84u / (2u * static_cast<unsigned>(n)) : 0u;
  if (!ph || !data) return -1;
  char name[16];
  snprintf(name, sizeof name, "mtd%d", static_cast<int>(ph->partition_id));
  int row = 0;
  if (find_env(env, name, &row) != 0) {
    vz_log_err("%s isnot exist!\n", name);
    return UPD_MSG_MTD_ENV_LOSED;
  }
  uint32_t start = env[row].start_addr, end = env[row].end_addr;
  vz_log_info("%s start_addr:%x end_addr:%x\n", name, start, end);
  MtdDevice dev(static_cast<int>(ph->partition_id));
  if (!dev.ok()) {
    char path[32];
    snprintf(path, sizeof path, "/dev/mtd%d", static_cast<int>(ph->partition_id));
    vz_log_err("%s open failed!\n", path);
    return UPD_MSG_MTD_ADDR_ERR;
  }
  Plan plan{data, head, ph->partition_size, (end - start) >> FLASH_BLOCK_SHIFT,
            ph->partition_size >> FLASH_BLOCK_SHIFT, ph->partition_size & (FLASH_BLOCK_SIZE - 1)};
  int base = *progress + static_cast<int>(step);
  vz_log_debug("part_blocks:%d, data_blocks:%d size:%x\n", static_cast<int>(plan.part_blocks),
               static_cast<int>(plan.data_blocks), plan.size);
  int r = CheckFits(dev.fd(), plan);
  if (r == 0) r = WalkBlocks(dev.fd(), plan, base, step, ui);
  if (r != 0) return r;
  *progress = base + static_cast<int>(step);
  return 0;
}
