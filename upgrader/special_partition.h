// Writers of the special partitions: the upgrader tool and the configuration data.
#ifndef UPGRADER_SPECIAL_PARTITION_H
#define UPGRADER_SPECIAL_PARTITION_H

#include <cstdint>

#include "rom_image.h"

// 11 when this call created the tool file and wrote it whole; 2 when the
// file exists or cannot be created; -81 when a write fell short (the partial
// file is removed).
int write_upgrader_tool(const partition_header *ph, const uint8_t *data);

// 13 when written (also when the file cannot be opened); -81 when a write
// fell short. The first 1024 bytes are decrypted first when the image says so.
int write_config_modify(const partition_header *ph, const uint8_t *data);

#endif
