/* The library's interface headers compiled as C. */
#include "aes128.h"
#include "boot_env.h"
#include "device_id.h"
#include "ini_reader.h"
#include "rom_check.h"
#include "rom_codes.h"
#include "rom_descramble.h"
#include "rom_image.h"
#include "upgrader_secret_values.h"

#include <string.h>

int upgrader_c_header_check(void) {
  env_item table[ENV_TABLE_ROWS];
  env_item row;
  int index = -1;
  rom_header header;
  partition_header part;
  aes_ctx ctx;
  row.start_addr = 1;
  if (sizeof row != 152 || sizeof header != 140 || sizeof part != 44 || sizeof ctx != 192) return -1;
  memset(table, 0, sizeof table);
  table[3] = row;
  memcpy(table[3].name, "mtd1", 5);
  if (row.value[0] != 1 || find_env(table, "mtd1", &index) != 0 || index != 3) return -1;
  return upd_msg_text(UPD_MSG_ARG_ADDR_ERR) ? 0 : -1;
}
