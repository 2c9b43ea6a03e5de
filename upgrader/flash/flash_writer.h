// Writes the selected partitions of a checked ROM image to the MTD flash,
// skipping bad blocks and showing progress on the UI.
#ifndef UPGRADER_FLASH_FLASH_WRITER_H
#define UPGRADER_FLASH_FLASH_WRITER_H

#include <cstdint>

#include "boot_env.h"
#include "rom_image.h"

class CSlateview;

#define FLASH_BLOCK_SIZE 0x20000u
#define FLASH_BLOCK_SHIFT 17

// Writes every partition whose flag is 1, in order. Returns 0 or the first
// negative result of the writer (later partitions untouched).
int burn_partitions(const uint8_t *image, const env_item *env, int count, const partition_header *partitions,
                    const int32_t *flags, CSlateview *ui);

// Erases /dev/mtd<partition_id> block by block, writes the data into its
// first good blocks (the tail filled up with 0xFF) and moves progress on by
// 2 * (84 / (2 * n)). Returns 0, -1, -85, -83, -82 or -81.
int write_mtd_flash_with_progress(const partition_header *ph, const uint8_t *data, const env_item *env,
                                  int *progress, int n, CSlateview *ui);

// The same, with the first ENCRYPTED_HEAD_SIZE bytes taken from head when
// head is not null (the decrypted head; data itself is left as it is).
int write_partition_to_mtd(const partition_header *ph, const uint8_t *data, const uint8_t *head,
                           const env_item *env, int *progress, int n, CSlateview *ui);

#endif
