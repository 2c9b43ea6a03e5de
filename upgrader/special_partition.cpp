#include "special_partition.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "aes128.h"
#include "device_root.h"
#include "fd_io.h"
#include "rom_check.h"
#include "unique_fd.h"
#include "upgrader_secret_values.h"
#include "vzlog.h"

namespace {

// Closes the descriptor, reporting a failed close like a failed write.
bool CloseChecked(UniqueFd *fd) { return close(fd->release()) == 0; }

bool WriteConfigData(int fd, const partition_header *ph, const uint8_t *data) {
  uint32_t size = ph->partition_size;
  if (size < ENCRYPTED_HEAD_SIZE) return WriteFully(fd, data, size);
  uint8_t head[ENCRYPTED_HEAD_SIZE] = {};
  memcpy(head, data, sizeof head);
  if (g_encrypt_type == ENCRYPT_TYPE_AES) aes_cbc_decrypt(upgrade_aes_key, head, sizeof head);
  bool ok = WriteFully(fd, head, sizeof head) &&
            WriteFully(fd, data + ENCRYPTED_HEAD_SIZE, size - ENCRYPTED_HEAD_SIZE);
  memset(head, 0, sizeof head);
  return ok;
}

}  // namespace

int write_upgrader_tool(const partition_header *ph, const uint8_t *data) {
  DevicePath path(UPGRADER_TOOL_PATH);
  // Only a file made here, never one left behind or a link planted in /tmp.
  UniqueFd fd(open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (!fd.ok()) {
    if (errno != EEXIST) vz_log_err("%s open failed!\n", UPGRADER_TOOL_PATH);
    return PARTITION_SKIPPED;
  }
  bool ok = fchmod(fd.get(), 0700) == 0 && WriteFully(fd.get(), data, ph->partition_size);
  if (!CloseChecked(&fd) || !ok) {
    vz_log_err("%s write failed!\n", UPGRADER_TOOL_PATH);
    unlink(path);
    return UPD_MSG_FLASH_WRITE_ERR;
  }
  g_upgrader_tool_written = 1;
  return PARTITION_TOOL_WRITTEN;
}

int write_config_modify(const partition_header *ph, const uint8_t *data) {
  UniqueFd fd(open(DevicePath(CONFIG_MODIFY_PATH), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.ok()) {
    vz_log_err("%s open failed!\n", CONFIG_MODIFY_PATH);
    return PARTITION_CONFIG_WRITTEN;
  }
  bool ok = WriteConfigData(fd.get(), ph, data);
  if (!CloseChecked(&fd) || !ok) {
    vz_log_err("%s write failed!\n", CONFIG_MODIFY_PATH);
    return UPD_MSG_FLASH_WRITE_ERR;
  }
  return PARTITION_CONFIG_WRITTEN;
}
