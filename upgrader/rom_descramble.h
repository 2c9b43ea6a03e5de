/* Descrambling of the ROM header body: byte substitution, then rotation. */
#ifndef UPGRADER_ROM_DESCRAMBLE_H
#define UPGRADER_ROM_DESCRAMBLE_H

#include <stdint.h>

#include "rom_image.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Replaces the len bytes at src by their descramble_table entries, written to
 * dst (may equal src), then rotates those len bytes left by *rotate_count
 * modulo len. Returns 0. */
int descramble_rom_header(const uint8_t *rotate_count, uint8_t *dst, uint32_t len, const uint8_t *src);

/* The header step on the 140-byte record: trailer words into the body,
 * descramble the rom_header_size - 36 bytes from offset 12, body words back
 * out, clear words restored. Returns 0, or -1 (record unchanged) when
 * rom_header_size is below 128 or above 164. */
int rom_header_descramble(rom_header *header);

#ifdef __cplusplus
}
#endif

#endif
