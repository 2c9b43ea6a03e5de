// Builds ROM images for tests: valid ones from partition contents, with the
// header scrambled, check words in place and partition heads optionally
// encrypted; and helpers to change any field and seal the check words again.
#ifndef TOOLS_ROMTOOL_ROM_BUILDER_H
#define TOOLS_ROMTOOL_ROM_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace romtool {

struct PartitionPlan {
  uint32_t type = 0;  // 0 flash, 1 upgrader tool, 3 configuration data (id >= 255)
  uint32_t process_type = 0;
  uint32_t data_type = 0;
  uint32_t id = 0;
  uint32_t version = 0;
  uint32_t header_size = 36;
  std::vector<uint8_t> data;
};

struct ImagePlan {
  uint32_t header_size = 128;
  uint32_t rom_type = 0;
  uint32_t process_type = 0;
  uint32_t device_id = 41;
  uint32_t oem_id = 0;
  uint32_t rom_version = 0;
  uint32_t mid_version = 0;
  uint32_t sw_protect = 0;
  uint32_t rom_flags = 0;
  uint32_t encrypt_type = 0;  // 1: the first 1024 bytes of flash and config data encrypted
  uint8_t rotate_count = 0;
  bool rom_span_covers_data = true;  // else the ROM span holds the partition headers only
  std::vector<PartitionPlan> partitions;
};

// Where the builder put things, as image offsets.
struct Layout {
  uint64_t header_size = 0;
  std::vector<uint64_t> partition_header;
  std::vector<uint64_t> partition_data;
};

std::vector<uint8_t> BuildImage(const ImagePlan &plan, Layout *layout = nullptr);

// Producer side of the header step: scrambles the body of a 140-byte record
// whose fields are in clear (rom_header_size 128 to 164).
void ScrambleHeader(uint8_t *record);

// AES-128-CBC encryption of the first 1024 bytes under the configured key and IV.
void EncryptHead(uint8_t *data);

uint32_t GetU32(const std::vector<uint8_t> &image, uint64_t offset);
void PutU32(std::vector<uint8_t> &image, uint64_t offset, uint32_t value);

// Check words sealed again after a change; each in the order shown, since a
// later one covers what an earlier one wrote.
void SealPartitionData(std::vector<uint8_t> &image, uint64_t header_offset);
void SealPartitionHeader(std::vector<uint8_t> &image, uint64_t header_offset);
void SealRomData(std::vector<uint8_t> &image);
void SealRomHeader(std::vector<uint8_t> &image);

// The header offsets found by walking an image's partition chain.
Layout ReadLayout(const std::vector<uint8_t> &image);

// Sets a partition header field (offset within the header) and seals every
// check word that covers it.
void SetPartitionField(std::vector<uint8_t> &image, const Layout &layout, size_t k, uint32_t field_offset,
                       uint32_t value);

}  // namespace romtool

#endif
