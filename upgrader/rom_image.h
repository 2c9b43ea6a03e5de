/* ROM image layout: the ROM header, the partition headers and their check
 * words. Every multi-byte field is a little-endian u32 read at any offset.
 * Usable from C and C++. */
#ifndef UPGRADER_ROM_IMAGE_H
#define UPGRADER_ROM_IMAGE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ROM_MAGIC 0x52524F4Du       /* "MORR" in the file, RROM in the texts */
#define PARTITION_MAGIC 0x52504154u /* "TAPR" in the file, RPAT in the texts */
#define ROM_HEADER_COPY_SIZE 140u
#define ROM_HEADER_FULL_SIZE 128u  /* rom_header_size of the complete layout */
#define ROM_HEADER_SIZE_MAX 164u   /* larger sizes run the body past the copy */
#define PARTITION_HEADER_COPY_SIZE 44u
#define ROM_PARTITION_MAX 14u
#define ROM_DEVICE_ID 41u
#define ROM_FLAG_TOUCHSCREEN 0x10u
#define ROM_FLAG_NO_CS32F035 0x20u
#define PARTITION_ID_SPECIAL 255u
#define PARTITION_TYPE_FLASH 0u
#define PARTITION_TYPE_UPGRADER_TOOL 1u
#define PARTITION_TYPE_CONFIG 3u
#define ENCRYPT_TYPE_AES 1u
#define ENCRYPTED_HEAD_SIZE 1024u
#define VERSION_TEXT_SIZE 16

/* The reader's copy of the image's first 140 bytes. */
typedef struct rom_header {
  uint32_t magic_num;
  uint32_t rom_header_size;
  uint32_t rom_header_checksum;
  uint32_t rom_type;
  uint32_t process_type;
  uint32_t partition_num;
  uint32_t device_id;
  uint32_t oem_id;
  uint32_t rom_version;
  uint32_t rom_size;
  uint32_t rom_checksum;
  uint8_t reserved1[16];
  uint32_t mid_version;
  uint32_t sw_protect;
  uint32_t rom_flags;
  uint8_t reserved2[32];
  uint32_t magic_num2;
  uint32_t partition_num_scrambled;
  uint32_t rom_checksum_scrambled;
  uint32_t rom_size_scrambled;
  uint32_t encrypt_type;
  uint8_t rotate_count;
  uint8_t reserved3[11];
  uint32_t rom_header_xor;
} rom_header;

/* The copy of a partition header's first 44 bytes. */
typedef struct partition_header {
  uint32_t magic_num;
  uint32_t partition_header_size;
  uint32_t partition_header_checksum;
  uint32_t partition_type;
  uint32_t process_type;
  uint32_t partition_data_type;
  uint32_t partition_id;
  uint32_t partition_version;
  uint32_t partition_size;
  uint32_t partition_checksum;
  uint32_t partition_offset;
} partition_header;

/* Little-endian u32 at any byte address. */
static inline uint32_t rom_load_u32(const uint8_t *p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/* XOR of the len / 4 words from data (0 below 4 bytes). */
uint32_t rom_data_check_word(const uint8_t *data, uint64_t len);

/* Offset of the check word of a header with the given size field, relative
 * to the header's start: 4 * (size / 4) + 8. */
uint64_t rom_header_check_offset(uint32_t size_field);

/* 1 when the header at hdr (size field size_field) carries a matching check
 * word; the caller makes sure hdr + rom_header_check_offset() + 4 is inside. */
int rom_header_check_ok(const uint8_t *hdr, uint32_t size_field);

/* "%d.%d.%d.%d" of the four bytes, most significant first. */
void rom_version_text(uint32_t version, char out[VERSION_TEXT_SIZE]);

/* 1 when [offset, offset + len) lies inside an image of image_len bytes. */
int rom_region_inside(uint64_t offset, uint64_t len, uint64_t image_len);

#ifdef __cplusplus
}
#endif

#endif
