/* The ROM image check: may this image be installed here, and which of its
 * flash partitions are to be written. Usable from C and C++. */
#ifndef UPGRADER_ROM_CHECK_H
#define UPGRADER_ROM_CHECK_H

#include <stdint.h>

#include "boot_env.h"
#include "rom_codes.h"
#include "rom_image.h"

#ifdef __cplusplus
extern "C" {
#endif

#define UPGRADER_VERSION "1.10.0.16"
#define UPGRADER_TOOL_PATH "/tmp/upgrader_tool"
#define CONFIG_MODIFY_PATH "/config/config_modify"

/* encrypt_type of the last checked header; 1 = partition heads encrypted. */
extern uint32_t g_encrypt_type;
/* partition_version of the image's upgrader-tool partition (0: none met). */
extern uint32_t g_upgrader_tool_version;
/* 1 when this run created /tmp/upgrader_tool and wrote it whole; only such a
 * tool may be handed over to. */
extern int g_upgrader_tool_written;

/* Checks the image of image_len bytes (every region it names must lie inside
 * it). Fills the environment table, the header record, up to 14 partition
 * records and their selection flags. Returns 0 (install the flagged
 * partitions), 11 (an upgrader tool was written), -86 (ROM version already
 * installed) or another negative result code. */
int rom_pack_check(const uint8_t *image, uint64_t image_len, env_item *env, rom_header *header,
                   partition_header *partitions, int32_t *flags);

/* The rules of one partition whose own checks passed. Special partitions are
 * written only when write_special is 1 (every header and check word of the
 * image passed). Returns 0 (write it), 1, 2, 11, 13 or a negative code. */
int partition_check(const partition_header *ph, const env_item *env, uint32_t rom_process_type,
                    const uint8_t *image, uint64_t image_len, int write_special);

#ifdef __cplusplus
}
#endif

#endif
