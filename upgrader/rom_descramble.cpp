#include "rom_descramble.h"

#include <algorithm>
#include <cstring>

#include "upgrader_secret_values.h"

namespace {

constexpr uint32_t kBodyOffset = 12;
constexpr uint32_t kPartitionNumAt = 20;
constexpr uint32_t kRomSizeAt = 36;
constexpr uint32_t kRomChecksumAt = 40;
constexpr uint32_t kPartitionNumScrambledAt = 108;
constexpr uint32_t kRomChecksumScrambledAt = 112;
constexpr uint32_t kRomSizeScrambledAt = 116;

void MoveWord(uint8_t *record, uint32_t to, uint32_t from) { memmove(record + to, record + from, 4); }

}  // namespace

extern "C" {

int descramble_rom_header(const uint8_t *rotate_count, uint8_t *dst, uint32_t len, const uint8_t *src) {
  if (len == 0) return 0;
  for (uint32_t i = 0; i < len; i++) dst[i] = descramble_table[src[i]];
  uint32_t n = *rotate_count % len;
  std::rotate(dst, dst + n, dst + len);
  return 0;
}

int rom_header_descramble(rom_header *header) {
  uint32_t size = header->rom_header_size;
  if (size < ROM_HEADER_FULL_SIZE || size > ROM_HEADER_SIZE_MAX) return -1;
  uint8_t *record = reinterpret_cast<uint8_t *>(header);
  uint8_t clear[12];
  memcpy(clear, record + kPartitionNumAt, 4);
  memcpy(clear + 4, record + kRomSizeAt, 4);
  memcpy(clear + 8, record + kRomChecksumAt, 4);
  MoveWord(record, kPartitionNumAt, kPartitionNumScrambledAt);
  MoveWord(record, kRomSizeAt, kRomSizeScrambledAt);
  MoveWord(record, kRomChecksumAt, kRomChecksumScrambledAt);
  // The count is read before the span may cover it (sizes 149 to 164).
  uint8_t rotate_count = header->rotate_count;
  descramble_rom_header(&rotate_count, record + kBodyOffset, size - 36, record + kBodyOffset);
  MoveWord(record, kPartitionNumScrambledAt, kPartitionNumAt);
  MoveWord(record, kRomChecksumScrambledAt, kRomChecksumAt);
  MoveWord(record, kRomSizeScrambledAt, kRomSizeAt);
  memcpy(record + kPartitionNumAt, clear, 4);
  memcpy(record + kRomSizeAt, clear + 4, 4);
  memcpy(record + kRomChecksumAt, clear + 8, 4);
  return 0;
}

}  // extern "C"
