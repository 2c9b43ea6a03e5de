/* The run's environment table: flash layout and identity rows from the boot
 * environment dump, installed versions from the version file. */
#ifndef UPGRADER_BOOT_ENV_H
#define UPGRADER_BOOT_ENV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ENV_TABLE_ROWS 50
#define ENV_NAME_SIZE 52
#define ENV_VALUE_SIZE 100
#define ENV_NAME_MAX 49  /* characters */
#define ENV_VALUE_MAX 99 /* characters */

#define ENV_DUMP_PATH "/tmp/env.conf"
#define ENV_DUMP_COPY_PATH "/tmp/rockslide_env_file"
#define VERSION_FILE_PATH "/app/version.conf"

/* One row; mtd rows keep their flash range in place of the value's first
 * eight bytes. */
typedef struct env_item {
  char name[ENV_NAME_SIZE];
  union {
    char value[ENV_VALUE_SIZE];
    struct {
      uint32_t start_addr;
      uint32_t end_addr;
    };
  };
} env_item;

/* Fills the cleared table from the dump and the version file. Returns 0, -1
 * when the dump command fails, -88 when the dump copy cannot be opened or the
 * table overflows. */
int load_env(env_item *table);

/* 0 and the index of the first row named name; -1 when none is. */
int find_env(const env_item *table, const char *name, int *index);

#ifdef __cplusplus
}
#endif

#endif
