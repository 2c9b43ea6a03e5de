#include "flash_writer.h"

#include <cerrno>
#include <cstring>

#include "aes128.h"
#include "rom_check.h"
#include "rom_codes.h"
#include "slateview.h"
#include "upgrader_secret_values.h"

int write_mtd_flash_with_progress(const partition_header *ph, const uint8_t *data, const env_item *env,
                                  int *progress, int n, CSlateview *ui) {
  return write_partition_to_mtd(ph, data, nullptr, env, progress, n, ui);
}

int burn_partitions(const uint8_t *image, const env_item *env, int count, const partition_header *partitions,
                    const int32_t *flags, CSlateview *ui) {
  if (count <= 0) {
    if (ui) ui->SetUpgradingProgressBar(100);
    return 0;
  }
  int n = 0;
  for (int i = 0; i < count; i++) n += flags[i] == 1;
  int progress = 16;
  for (int i = 0; i < count; i++) {
    if (flags[i] != 1) continue;
    const partition_header &ph = partitions[i];
    const uint8_t *data = image + ph.partition_offset;
    uint8_t head[ENCRYPTED_HEAD_SIZE];
    const uint8_t *head_used = nullptr;
    if (g_encrypt_type == ENCRYPT_TYPE_AES && static_cast<int32_t>(ph.partition_size) >= 1024 && data) {
      memcpy(head, data, sizeof head);
      aes_cbc_decrypt(upgrade_aes_key, head, sizeof head);
      head_used = head;
    }
    int r = write_partition_to_mtd(&ph, data, head_used, env, &progress, n, ui);
    if (r < 0) {
      print_upd_msg(r);
      return r;
    }
  }
  if (ui) ui->SetUpgradingProgressBar(100);
  return 0;
}
