/* MTD character devices: bad-block query, geometry, erase and whole writes.
 *
 * On the device these are the kernel's MTD ioctls. Host builds (DEVICE_SEAM)
 * simulate a NAND device when /dev/mtd<N> is a regular file: its geometry,
 * bad blocks and injected faults come from the file "<device>.nand" beside
 * it, one setting per line:
 *   erasesize 0x20000      size of an erase block (default 0x20000)
 *   writesize 2048         page size (default 2048)
 *   bad 3 7                bad block numbers
 *   fail_write 2           a write into this block fails with EIO
 *   fail_erase 2           an erase of this block fails with EIO
 *   fail_badquery 2        the bad-block query of this block fails with EIO
 *   fail_info              the geometry query fails with EIO
 * The device is the file's length. As real NAND, it refuses erases not
 * aligned to whole blocks, erases and writes of bad blocks, writes not
 * aligned to pages, and writes to pages not erased since their last write
 * (a fresh device counts as written). Usable from C and C++.
 */
#ifndef PLATFORM_MTD_MTD_H
#define PLATFORM_MTD_MTD_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mtd_geometry {
  uint32_t size;      /* bytes of the device */
  uint32_t erasesize; /* bytes of an erase block */
  uint32_t writesize; /* bytes of a page */
} mtd_geometry;

/* Opens /dev/mtd<n> (a device path) read-write. Returns the descriptor or -1. */
int mtd_open(int n);
/* Closes a descriptor from mtd_open. */
void mtd_close(int fd);

/* 1 when the block at offset is bad, 0 when good, -1 (errno) when the query failed. */
int mtd_block_is_bad(int fd, uint64_t offset);
/* Fills the geometry; 0 or -1 (errno). */
int mtd_get_info(int fd, mtd_geometry *geometry);
/* Erases [start, start + length); 0 or -1 (errno). */
int mtd_erase(int fd, uint32_t start, uint32_t length);
/* Writes len bytes at the current position; the bytes written or -1 (errno). */
ssize_t mtd_write(int fd, const void *data, size_t len);
/* Moves the position by delta bytes; the new position or -1 (errno). */
off_t mtd_skip(int fd, off_t delta);

#ifdef __cplusplus
}
#endif

#endif
