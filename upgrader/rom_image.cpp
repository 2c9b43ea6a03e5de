#include "rom_image.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "header records are copied as stored");
static_assert(sizeof(rom_header) == ROM_HEADER_COPY_SIZE, "rom_header is the 140-byte copy");
static_assert(offsetof(rom_header, partition_num) == 20, "ROM header layout");
static_assert(offsetof(rom_header, rom_size) == 36, "ROM header layout");
static_assert(offsetof(rom_header, rom_checksum) == 40, "ROM header layout");
static_assert(offsetof(rom_header, mid_version) == 60, "ROM header layout");
static_assert(offsetof(rom_header, rom_flags) == 68, "ROM header layout");
static_assert(offsetof(rom_header, magic_num2) == 104, "ROM header layout");
static_assert(offsetof(rom_header, encrypt_type) == 120, "ROM header layout");
static_assert(offsetof(rom_header, rotate_count) == 124, "ROM header layout");
static_assert(offsetof(rom_header, rom_header_xor) == 136, "ROM header layout");
static_assert(sizeof(partition_header) == PARTITION_HEADER_COPY_SIZE, "partition_header is 44 bytes");
static_assert(offsetof(partition_header, partition_offset) == 40, "partition header layout");

extern "C" {

uint32_t rom_data_check_word(const uint8_t *data, uint64_t len) {
  uint64_t words = len / 4;
  // Two words at a time in four lanes; XOR is order-free.
  uint64_t lane[4] = {0, 0, 0, 0};
  uint64_t pairs = words / 2;
  uint64_t i = 0;
  for (; i + 4 <= pairs; i += 4) {
    uint64_t v[4];
    memcpy(v, data + i * 8, sizeof v);
    lane[0] ^= v[0];
    lane[1] ^= v[1];
    lane[2] ^= v[2];
    lane[3] ^= v[3];
  }
  for (; i < pairs; i++) {
    uint64_t v;
    memcpy(&v, data + i * 8, sizeof v);
    lane[0] ^= v;
  }
  uint64_t all = lane[0] ^ lane[1] ^ lane[2] ^ lane[3];
  uint32_t sum = static_cast<uint32_t>(all) ^ static_cast<uint32_t>(all >> 32);
  if (words % 2) sum ^= rom_load_u32(data + (words - 1) * 4);
  return sum;
}

uint64_t rom_header_check_offset(uint32_t size_field) {
  return 4 * static_cast<uint64_t>(size_field / 4) + 8;
}

int rom_header_check_ok(const uint8_t *hdr, uint32_t size_field) {
  uint64_t check_at = rom_header_check_offset(size_field);
  return rom_data_check_word(hdr + 8, check_at - 8) == rom_load_u32(hdr + check_at);
}

void rom_version_text(uint32_t version, char out[VERSION_TEXT_SIZE]) {
  snprintf(out, VERSION_TEXT_SIZE, "%d.%d.%d.%d", static_cast<int>(version >> 24),
           static_cast<int>((version >> 16) & 0xFF), static_cast<int>((version >> 8) & 0xFF),
           static_cast<int>(version & 0xFF));
}

int rom_region_inside(uint64_t offset, uint64_t len, uint64_t image_len) {
  return offset <= image_len && len <= image_len - offset;
}

}  // extern "C"
