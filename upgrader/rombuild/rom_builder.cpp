#include "rom_builder.h"

#include <algorithm>
#include <cstring>

#include "aes128.h"
#include "rom_image.h"
#include "upgrader_secret_values.h"

namespace romtool {

namespace {

constexpr uint64_t kPartitionFieldsSize = 44;

void Put(uint8_t *p, uint32_t value) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool HeadEncrypted(const ImagePlan &plan, const PartitionPlan &part) {
  if (plan.encrypt_type != ENCRYPT_TYPE_AES || part.data.size() < ENCRYPTED_HEAD_SIZE) return false;
  if (part.id < PARTITION_ID_SPECIAL) return true;
  return part.type == PARTITION_TYPE_CONFIG;
}

// The clear 140-byte record of the ROM header, before scrambling.
void FillClearHeader(const ImagePlan &plan, uint32_t rom_size, uint32_t rom_checksum, uint8_t *record) {
  memset(record, 0, ROM_HEADER_COPY_SIZE);
  Put(record + 0, ROM_MAGIC);
  Put(record + 4, plan.header_size);
  Put(record + 12, plan.rom_type);
  Put(record + 16, plan.process_type);
  Put(record + 20, static_cast<uint32_t>(plan.partitions.size()));
  Put(record + 24, plan.device_id);
  Put(record + 28, plan.oem_id);
  Put(record + 32, plan.rom_version);
  Put(record + 36, rom_size);
  Put(record + 40, rom_checksum);
  Put(record + 60, plan.mid_version);
  Put(record + 64, plan.sw_protect);
  Put(record + 68, plan.rom_flags);
  Put(record + 104, ROM_MAGIC);
  Put(record + 120, plan.encrypt_type);
  record[124] = plan.rotate_count;
}

void WritePartitionHeader(const PartitionPlan &part, uint64_t data_offset, const uint8_t *stored,
                          uint8_t *hdr) {
  Put(hdr + 0, PARTITION_MAGIC);
  Put(hdr + 4, part.header_size);
  Put(hdr + 12, part.type);
  Put(hdr + 16, part.process_type);
  Put(hdr + 20, part.data_type);
  Put(hdr + 24, part.id);
  Put(hdr + 28, part.version);
  Put(hdr + 32, static_cast<uint32_t>(part.data.size()));
  Put(hdr + 36, rom_data_check_word(stored, part.data.size()));
  Put(hdr + 40, static_cast<uint32_t>(data_offset));
}

void SealHeaderAt(std::vector<uint8_t> &image, uint64_t at) {
  uint32_t size_field = GetU32(image, at + 4);
  uint64_t check_at = rom_header_check_offset(size_field);
  if (!rom_region_inside(at + check_at, 4, image.size())) return;
  PutU32(image, at + check_at, rom_data_check_word(image.data() + at + 8, check_at - 8));
}

}  // namespace

uint32_t GetU32(const std::vector<uint8_t> &image, uint64_t offset) { return rom_load_u32(image.data() + offset); }

void PutU32(std::vector<uint8_t> &image, uint64_t offset, uint32_t value) { Put(image.data() + offset, value); }

void EncryptHead(uint8_t *data) {
  uint8_t iv[AES_BLOCK_SIZE];
  upgrade_aes_iv(iv);
  aes_ctx ctx;
  aes_ctx_init_iv(&ctx, upgrade_aes_key, iv);
  aes_cbc_encrypt_span(&ctx, data, ENCRYPTED_HEAD_SIZE);
}

void ScrambleHeader(uint8_t *record) {
  uint32_t size = rom_load_u32(record + 4);
  uint32_t len = size - 36;
  uint8_t inverse[256];
  for (int i = 0; i < 256; i++) inverse[descramble_table[i]] = static_cast<uint8_t>(i);
  uint8_t clear[12];
  memcpy(clear, record + 20, 4);
  memcpy(clear + 4, record + 36, 4);
  memcpy(clear + 8, record + 40, 4);
  uint8_t *body = record + 12;
  std::rotate(body, body + (len - record[124] % len), body + len);
  for (uint32_t i = 0; i < len; i++) body[i] = inverse[body[i]];
  // The scrambled words of 20, 36 and 40 go to the trailer; the clear ones stay.
  memcpy(record + 108, record + 20, 4);
  memcpy(record + 116, record + 36, 4);
  memcpy(record + 112, record + 40, 4);
  memcpy(record + 20, clear, 4);
  memcpy(record + 36, clear + 4, 4);
  memcpy(record + 40, clear + 8, 4);
}

std::vector<uint8_t> BuildImage(const ImagePlan &plan, Layout *layout) {
  Layout where;
  where.header_size = std::max<uint64_t>(static_cast<uint64_t>(plan.header_size) + 12, ROM_HEADER_COPY_SIZE);
  uint64_t at = static_cast<uint64_t>(plan.header_size) + 12;
  for (const PartitionPlan &part : plan.partitions) {
    where.partition_header.push_back(at);
    at += static_cast<uint64_t>(part.header_size) + 12;
  }
  // Room for the last header's fields and check word even when its size field is small.
  if (!where.partition_header.empty()) at = std::max(at, where.partition_header.back() + kPartitionFieldsSize + 4);
  uint64_t headers_end = at;
  for (const PartitionPlan &part : plan.partitions) {
    where.partition_data.push_back(at);
    at += part.data.size();
  }
  std::vector<uint8_t> image(std::max(at, where.header_size), 0);
  for (size_t k = 0; k < plan.partitions.size(); k++) {
    const PartitionPlan &part = plan.partitions[k];
    uint8_t *stored = image.data() + where.partition_data[k];
    std::copy(part.data.begin(), part.data.end(), stored);
    if (HeadEncrypted(plan, part)) EncryptHead(stored);
    WritePartitionHeader(part, where.partition_data[k], stored, image.data() + where.partition_header[k]);
    SealHeaderAt(image, where.partition_header[k]);
  }
  uint64_t span = static_cast<uint64_t>(plan.header_size) + 12;
  uint64_t span_end = plan.rom_span_covers_data ? at : headers_end;
  uint32_t rom_size = static_cast<uint32_t>(span_end > span ? span_end - span : 0);
  uint32_t rom_checksum = rom_data_check_word(image.data() + span, rom_size);
  uint8_t record[ROM_HEADER_COPY_SIZE];
  FillClearHeader(plan, rom_size, rom_checksum, record);
  if (plan.header_size >= ROM_HEADER_FULL_SIZE && plan.header_size <= ROM_HEADER_SIZE_MAX) ScrambleHeader(record);
  // A header shorter than the copy shares its bytes with the first partition header.
  uint64_t own = std::min<uint64_t>(ROM_HEADER_COPY_SIZE, span);
  std::copy(record, record + own, image.begin());
  SealRomHeader(image);
  if (layout) *layout = where;
  return image;
}

void SealPartitionData(std::vector<uint8_t> &image, uint64_t header_offset) {
  uint32_t size = GetU32(image, header_offset + 32);
  uint32_t offset = GetU32(image, header_offset + 40);
  if (!rom_region_inside(offset, size, image.size())) return;
  PutU32(image, header_offset + 36, rom_data_check_word(image.data() + offset, size));
}

void SealPartitionHeader(std::vector<uint8_t> &image, uint64_t header_offset) { SealHeaderAt(image, header_offset); }

void SealRomData(std::vector<uint8_t> &image) {
  uint64_t span = static_cast<uint64_t>(GetU32(image, 4)) + 12;
  if (!rom_region_inside(span, GetU32(image, 36), image.size())) return;
  PutU32(image, 40, rom_data_check_word(image.data() + span, GetU32(image, 36)));
}

void SealRomHeader(std::vector<uint8_t> &image) { SealHeaderAt(image, 0); }

Layout ReadLayout(const std::vector<uint8_t> &image) {
  Layout where;
  if (image.size() < ROM_HEADER_COPY_SIZE) return where;
  where.header_size = static_cast<uint64_t>(GetU32(image, 4)) + 12;
  uint64_t at = where.header_size;
  uint32_t count = std::min<uint32_t>(GetU32(image, 20), ROM_PARTITION_MAX);
  for (uint32_t k = 0; k < count && rom_region_inside(at, kPartitionFieldsSize, image.size()); k++) {
    where.partition_header.push_back(at);
    where.partition_data.push_back(GetU32(image, at + 40));
    at += static_cast<uint64_t>(GetU32(image, at + 4)) + 12;
  }
  return where;
}

void SetPartitionField(std::vector<uint8_t> &image, const Layout &layout, size_t k, uint32_t field_offset,
                       uint32_t value) {
  uint64_t at = layout.partition_header[k];
  PutU32(image, at + field_offset, value);
  if (field_offset != 36) SealPartitionData(image, at);
  SealPartitionHeader(image, at);
  SealRomData(image);
  SealRomHeader(image);
}

}  // namespace romtool
