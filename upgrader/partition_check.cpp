#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include "device_root.h"
#include "rom_check.h"
#include "special_partition.h"
#include "unique_fd.h"
#include "vzlog.h"

namespace {

constexpr uint32_t kFlashPartitionMax = 14;

int SpecialPartition(const partition_header *ph, const uint8_t *image, int write_special) {
  const uint8_t *data = image + ph->partition_offset;
  if (ph->partition_type == PARTITION_TYPE_UPGRADER_TOOL) {
    vz_log_info("ppartition_addr->partition_type:%d\n", static_cast<int>(ph->partition_type));
    g_upgrader_tool_version = ph->partition_version;
    char version[VERSION_TEXT_SIZE];
    rom_version_text(ph->partition_version, version);
    if (strcmp(version, UPGRADER_VERSION) == 0) {
      vz_log_info("upgrader version same! version:%s\n", version);
      return PARTITION_SKIPPED;
    }
    if (!write_special) {
      vz_log_info("%s not written: the image failed its checks\n", UPGRADER_TOOL_PATH);
      return PARTITION_SKIPPED;
    }
    return write_upgrader_tool(ph, data);
  }
  if (ph->partition_type == PARTITION_TYPE_CONFIG) {
    vz_log_info("CONFIG MODIFY ppartition_addr->partition_type:%d\n", static_cast<int>(ph->partition_type));
    if (!write_special) {
      vz_log_info("%s not written: the image failed its checks\n", CONFIG_MODIFY_PATH);
      return PARTITION_SKIPPED;
    }
    return write_config_modify(ph, data);
  }
  return PARTITION_SKIPPED;
}

// -85 without an "mtd%d" row, -84 when its range cannot hold the data.
int CheckMtdRange(const partition_header *ph, const env_item *env) {
  char name[ENV_NAME_SIZE];
  snprintf(name, sizeof name, "mtd%d", static_cast<int>(ph->partition_id));
  int row = 0;
  if (find_env(env, name, &row) < 0) {
    vz_log_err("%s isnot exist!\n", name);
    return UPD_MSG_MTD_ENV_LOSED;
  }
  uint32_t start = env[row].start_addr, end = env[row].end_addr;
  vz_log_info("%s start_addr:%x end_addr:%x\n", name, start, end);
  if (start >= end || end - start < ph->partition_size) return UPD_MSG_MTD_ADDR_RANGE_ERR;
  return 0;
}

int CheckMtdDevice(uint32_t id) {
  char device[32];
  snprintf(device, sizeof device, "/dev/mtdblock%d", static_cast<int>(id));
  UniqueFd fd(open(DevicePath(device), O_RDWR | O_CLOEXEC));
  if (!fd.ok()) {
    vz_log_err("%s open failed!\n", device);
    return UPD_MSG_MTD_ADDR_ERR;
  }
  return 0;
}

// 1 when the installed version equals the image's, else 0.
int CompareVersion(const partition_header *ph, const env_item *env) {
  char key[ENV_NAME_SIZE];
  snprintf(key, sizeof key, "Mtd%dVersion", static_cast<int>(ph->partition_id));
  int row = 0;
  if (find_env(env, key, &row) < 0) {
    vz_log_info("%s env isnot exist!\n", key);
    return PARTITION_SELECTED;
  }
  vz_log_info("%s name:%s value:%s\n", key, env[row].name, env[row].value);
  char version[VERSION_TEXT_SIZE];
  rom_version_text(ph->partition_version, version);
  vz_log_info("mtdn_version:%s version:%s\n", env[row].value, version);
  return strcmp(env[row].value, version) == 0 ? UPD_MSG_PART_VERSION_SAME : PARTITION_SELECTED;
}

}  // namespace

extern "C" int partition_check(const partition_header *ph, const env_item *env, uint32_t rom_process_type,
                               const uint8_t *image, uint64_t image_len, int write_special) {
  if (!ph || !env || !image) return -1;
  if (ph->partition_id >= PARTITION_ID_SPECIAL) {
    if (!rom_region_inside(ph->partition_offset, ph->partition_size, image_len)) {
      return UPD_MSG_PART_CHECKSUM_ERR;
    }
    return SpecialPartition(ph, image, write_special);
  }
  if (ph->partition_id >= kFlashPartitionMax) return UPD_MSG_PARTITION_ID_ERROR;
  if (ph->partition_type != PARTITION_TYPE_FLASH) return UPD_MSG_PARTITION_TYPE_ERROR;
  int result = CheckMtdRange(ph, env);
  if (result == 0) result = CheckMtdDevice(ph->partition_id);
  if (result != 0) return result;
  if (rom_process_type == 1) {
    vz_log_info("rom force upgrade!\n");
    return PARTITION_SELECTED;
  }
  if (ph->process_type == 1) {
    vz_log_info("mtd%d force upgrade!\n", static_cast<int>(ph->partition_id));
    return PARTITION_SELECTED;
  }
  return CompareVersion(ph, env);
}
