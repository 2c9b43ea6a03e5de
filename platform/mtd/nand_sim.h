// Host stand-in of a NAND MTD device kept in a regular file.
#ifndef PLATFORM_MTD_NAND_SIM_H
#define PLATFORM_MTD_NAND_SIM_H

#include <sys/types.h>

#include <cstdint>

#include "mtd.h"

// Takes the descriptor of a regular file opened as /dev/mtd<N> under the
// simulation; settings from settings_path. Returns 0 or -1.
int nand_sim_attach(int fd, const char *settings_path);
// 1 when the descriptor is a simulated device.
int nand_sim_has(int fd);
void nand_sim_detach(int fd);

int nand_sim_block_is_bad(int fd, uint64_t offset);
int nand_sim_get_info(int fd, mtd_geometry *geometry);
int nand_sim_erase(int fd, uint32_t start, uint32_t length);
ssize_t nand_sim_write(int fd, const void *data, size_t len);

#endif
