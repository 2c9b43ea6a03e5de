#include <cstdint>
#include <cstring>

#include "device_id.h"
#include "rom_check.h"
#include "rom_descramble.h"
#include "span_sums.h"
#include "vzlog.h"

uint32_t g_encrypt_type = 0;
uint32_t g_upgrader_tool_version = 0;
int g_upgrader_tool_written = 0;

namespace {

unsigned Addr32(const void *p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

int Fail(int code) {
  print_upd_msg(code);
  return code;
}

// Integrity of the whole partition chain (bounds, magic, header and data
// check words), found before any partition is acted upon, so that special
// partitions are written only from an image whose every header passed.
struct Chain {
  DataRange data[ROM_PARTITION_MAX];  // as first read, for the sums taken with the ROM span
  RangeSum known[ROM_PARTITION_MAX];
  uint64_t offset[ROM_PARTITION_MAX];
  uint32_t data_xor[ROM_PARTITION_MAX];
  uint32_t count = 0;        // headers examined
  int bad_code = 0;          // code of the first failing header, 0 if none
  bool data_inside = false;  // for a -91: whether the data lay inside
};

int VerifyPartition(const uint8_t *image, uint64_t len, uint64_t off, Chain *chain) {
  uint32_t k = chain->count;
  if (!rom_region_inside(off, PARTITION_HEADER_COPY_SIZE, len)) return UPD_MSG_PART_HEADER_RPAT_ERR;
  const uint8_t *hdr = image + off;
  if (rom_load_u32(hdr) != PARTITION_MAGIC) return UPD_MSG_PART_HEADER_RPAT_ERR;
  uint32_t size_field = rom_load_u32(hdr + 4);
  if (!rom_region_inside(off + rom_header_check_offset(size_field), 4, len) ||
      !rom_header_check_ok(hdr, size_field)) {
    return UPD_MSG_PART_HEADER_CHECKSUM_ERR;
  }
  uint32_t size = rom_load_u32(hdr + 32), data_off = rom_load_u32(hdr + 40);
  if (!rom_region_inside(data_off, size, len)) return UPD_MSG_PART_CHECKSUM_ERR;
  chain->data_inside = true;
  bool same = chain->known[k].known && chain->data[k].offset == data_off && chain->data[k].size == size;
  chain->data_xor[k] = same ? chain->known[k].sum : rom_data_check_word(image + data_off, size);
  if (chain->data_xor[k] != rom_load_u32(hdr + 36)) return UPD_MSG_PART_CHECKSUM_ERR;
  return 0;
}

void VerifyChain(const uint8_t *image, uint64_t len, const rom_header *header, Chain *chain) {
  uint64_t off = static_cast<uint64_t>(header->rom_header_size) + 12;
  for (uint32_t k = 0; k < header->partition_num; k++) {
    chain->offset[k] = off;
    chain->data_inside = false;
    int code = VerifyPartition(image, len, off, chain);
    chain->count = k + 1;
    if (code != 0) {
      chain->bad_code = code;
      return;
    }
    off += static_cast<uint64_t>(rom_load_u32(image + off + 4)) + 12;
  }
}

void LogRomHeader(const rom_header *h) {
  vz_log_debug("\nmagic_num: %x\n", h->magic_num);
  vz_log_debug("rom_header_size: %x\n", h->rom_header_size);
  vz_log_debug("rom_header_checksum: %x\n", h->rom_header_checksum);
  vz_log_debug("rom_type: %x\n", h->rom_type);
  vz_log_debug("process_type: %x\n", h->process_type);
  vz_log_debug("partition_num: %x\n", h->partition_num);
  vz_log_debug("device_id: %x\n", h->device_id);
  vz_log_debug("oem_id: %x\n", h->oem_id);
  vz_log_debug("rom_version: %x\n", h->rom_version);
  vz_log_debug("mid_version: %x\n", h->mid_version);
  vz_log_debug("sw_protect: %x\n", h->sw_protect);
  vz_log_debug("rom_size: %x\n", h->rom_size);
  vz_log_debug("rom_checksum: %x\n\n", h->rom_checksum);
  vz_log_debug("encrypt_type: 0x%x\n\n", h->encrypt_type);
}

void LogPartitionHeader(const partition_header *p) {
  vz_log_debug("\nmagic_num: %x\n", p->magic_num);
  vz_log_debug("partition_header_size: %x\n", p->partition_header_size);
  vz_log_debug("partition_header_checksum: %x\n", p->partition_header_checksum);
  vz_log_debug("partition_type: %x\n", p->partition_type);
  vz_log_debug("process_type: %x\n", p->process_type);
  vz_log_debug("partition_data_type: %x\n", p->partition_data_type);
  vz_log_debug("partition_id: %x\n", p->partition_id);
  vz_log_debug("partition_version: %x\n", p->partition_version);
  vz_log_debug("partition_size: %x\n", p->partition_size);
  vz_log_debug("partition_checksum: %x\n", p->partition_checksum);
  vz_log_debug("partition_offset: %x\n\n\n", p->partition_offset);
}

// Steps up to the header's own check word: magic, descrambling, sizes.
int CheckRomHeader(const uint8_t *image, uint64_t len, env_item *env, rom_header *header) {
  uint32_t first = len >= 4 ? rom_load_u32(image) : 0;
  vz_log_debug("rom--------:0x%x\n", first);
  if (first != ROM_MAGIC) {
    vz_log_err("UPD_MSG_ARG_ADDR_ERR\n");
    return UPD_MSG_ARG_ADDR_ERR;
  }
  memset(env, 0, sizeof *env * ENV_TABLE_ROWS);
  memset(header, 0, sizeof *header);
  memcpy(header, image, len < sizeof *header ? len : sizeof *header);
  if (header->rom_header_size < ROM_HEADER_FULL_SIZE) {
    vz_log_warn("ignore aes decrypt, invalid rom header size %d.\n", static_cast<int>(header->rom_header_size));
  } else if (rom_header_descramble(header) != 0) {
    vz_log_warn("invalid rom header size %u.\n", header->rom_header_size);
    return Fail(UPD_MSG_ROM_HEADER_CHECKSUM_ERR);
  }
  LogRomHeader(header);
  g_encrypt_type = header->encrypt_type;
  if (header->rom_header_size >= ROM_HEADER_FULL_SIZE && header->magic_num2 != ROM_MAGIC) {
    vz_log_err("UPD_MSG_ROM_HEADER_RROM_ERR\n");
    return UPD_MSG_ROM_HEADER_RROM_ERR;
  }
  if (header->partition_num > ROM_PARTITION_MAX) {
    vz_log_err("UPD_MSG_PART_NUM_ERR\n");
    return UPD_MSG_PART_NUM_ERR;
  }
  uint32_t size_field = header->rom_header_size;
  vz_log_debug("\npaddr:%x pdat:%x\n", Addr32(image), Addr32(image));
  vz_log_debug("len:%x\n", size_field / 4 + 1);
  uint64_t check_end = rom_header_check_offset(size_field) + 4;
  if (len < ROM_HEADER_COPY_SIZE || len < check_end || !rom_header_check_ok(image, size_field)) {
    return Fail(UPD_MSG_ROM_HEADER_CHECKSUM_ERR);
  }
  return 0;
}

// The data ranges that the partition headers name, for the one pass over the ROM span.
void CollectDataRanges(const uint8_t *image, uint64_t len, const rom_header *header, Chain *chain) {
  uint64_t off = static_cast<uint64_t>(header->rom_header_size) + 12;
  for (uint32_t k = 0; k < header->partition_num; k++) {
    if (!rom_region_inside(off, PARTITION_HEADER_COPY_SIZE, len)) return;
    chain->data[k] = {rom_load_u32(image + off + 40), rom_load_u32(image + off + 32)};
    off += static_cast<uint64_t>(rom_load_u32(image + off + 4)) + 12;
  }
}

int CheckRomData(const uint8_t *image, uint64_t len, const rom_header *header, Chain *chain) {
  uint64_t span = static_cast<uint64_t>(header->rom_header_size) + 12;
  uint64_t words = header->rom_size / 4;
  const uint8_t *data = image + (span <= len ? span : 0);
  vz_log_debug("\npdat:%x len:%x\n", Addr32(data), static_cast<unsigned>(words));
  if (!rom_region_inside(span, header->rom_size, len)) return Fail(UPD_MSG_ROM_CHECKSUM_ERR);
  uint32_t last = words >= 1 ? rom_load_u32(data + 4 * (words - 1)) : 0;
  uint32_t before = words >= 2 ? rom_load_u32(data + 4 * (words - 2)) : 0;
  vz_log_debug("last dat:%x %x\n", last, before);
  CollectDataRanges(image, len, header, chain);
  uint32_t sum = span_check_words(image, span, header->rom_size, chain->data, header->partition_num, chain->known);
  if (sum != header->rom_checksum) return Fail(UPD_MSG_ROM_CHECKSUM_ERR);
  return 0;
}

int CheckMcu(const rom_header *header) {
  int mcu_type = MCU_TYPE_NONE;
  read_mcu_type(&mcu_type);
  vz_log_err("mcu_type:%d", mcu_type);
  if (mcu_type == MCU_TYPE_NONE) return 0;
  if (mcu_type == MCU_TYPE_UNKNOWN) {
    vz_log_err("unknow mcu_type, allow upgrader!!!");
  } else if (mcu_type == MCU_TYPE_CS32F035) {
    if (header->rom_flags & ROM_FLAG_NO_CS32F035) {
      vz_log_err("no support CS32F035!!!");
      return Fail(UPD_MSG_MCU_TYPE_IS_NOT_PROTYPE);
    }
  } else {
    vz_log_err("mcu_type:%d does not support allow upgrader!!!", mcu_type);
  }
  return 0;
}

// Hardware, touch screen, MCU and device checks.
int CheckDevice(const rom_header *header) {
  hw_version hw = {};
  if (read_hw_version(&hw) != 0) return Fail(UPD_MSG_READ_HWVERSION_FAILED);
  vz_log_err("pcbVersion:%d", hw.bytes[3] & 0x0F);
  if (header->rom_flags & ROM_FLAG_TOUCHSCREEN) {
    vz_log_err("[%s:%d] failed!", "upgrader_touchscreen_check", 670);
    return ROM_TOUCHSCREEN_REJECTED;
  }
  int result = CheckMcu(header);
  if (result != 0) return result;
  if (header->device_id != ROM_DEVICE_ID) {
    vz_log_err("hd_version:%x prom_header->device_id:%x\n", ROM_DEVICE_ID, header->device_id);
    return UPD_MSG_MACHINE_ID_ERR;
  }
  return 0;
}

struct CheckRun {
  const uint8_t *image;
  uint64_t len;
  const env_item *env;
  const rom_header *header;
  Chain chain;
};

// Checks partition k (its integrity already known) and sets its flag.
// Returns a failure code, 11 to stop at a written upgrader tool, or 0.
int CheckPartition(const CheckRun &run, uint32_t k, partition_header *record, int32_t *flag) {
  const Chain &chain = run.chain;
  bool is_bad = chain.bad_code != 0 && k + 1 == chain.count;
  uint64_t off = chain.offset[k];
  if (!rom_region_inside(off, sizeof *record, run.len)) return Fail(chain.bad_code);
  memcpy(record, run.image + off, sizeof *record);
  LogPartitionHeader(record);
  const uint8_t *data = run.image + (record->partition_offset <= run.len ? record->partition_offset : 0);
  vz_log_debug("ppartition_addr:%x ppart_data_addr:%x\n", Addr32(run.image + off), Addr32(data));
  if (is_bad && (chain.bad_code != UPD_MSG_PART_CHECKSUM_ERR || !chain.data_inside)) {
    return Fail(chain.bad_code);
  }
  vz_log_debug("ppart_dat:%x :%x\n", Addr32(data), record->partition_size >= 4 ? rom_load_u32(data) : 0u);
  if (is_bad) {
    vz_log_err("partition_checksum_cal:%x checksum:%x\n", chain.data_xor[k], record->partition_checksum);
    return Fail(chain.bad_code);
  }
  int result = partition_check(record, run.env, run.header->process_type, run.image, run.len,
                               chain.bad_code == 0);
  if (result < 0) return Fail(result);
  *flag = result == PARTITION_SELECTED ? 1 : 0;
  if (result > 0) print_upd_msg(result);
  return result == PARTITION_TOOL_WRITTEN ? result : 0;
}

int CheckPartitions(CheckRun *run, partition_header *partitions, int32_t *flags) {
  uint32_t count = run->header->partition_num;
  vz_log_info("upgrader_softversion_check!\n");
  vz_log_debug("headers size:0x%x\n", PARTITION_HEADER_COPY_SIZE * count + ROM_HEADER_COPY_SIZE);
  memset(partitions, 0, sizeof *partitions * count);
  VerifyChain(run->image, run->len, run->header, &run->chain);
  for (uint32_t k = 0; k < count; k++) {
    int result = CheckPartition(*run, k, &partitions[k], &flags[k]);
    if (result != 0) return result;
  }
  return 0;
}

// The version step: hardware id again, forced upgrade, ROM version.
int CheckRomVersion(const env_item *env, const rom_header *header) {
  vz_log_debug("rom_upgrade_check start\n");
  hw_version hw = {};
  if (read_hw_version(&hw) != 0) return Fail(UPD_MSG_READ_HWVERSION_FAILED);
  vz_log_info("hardware_version:%d", hw.bytes[0]);
  if (hw.bytes[0] != header->device_id) {
    vz_log_err("hardware_version:%x prom_header->device_id:%x\n", hw.bytes[0], header->device_id);
    return Fail(UPD_MSG_MACHINE_ID_ERR);
  }
  if (header->process_type == 1) {
    vz_log_info("rom force upgrader!\n");
    return 0;
  }
  int row = 0;
  if (find_env(env, "RomVersion", &row) < 0) {
    vz_log_info("RomVersion env isnot exist!\n");
    return 0;
  }
  vz_log_info("%s name:%s value:%s\n", "RomVersion", env[row].name, env[row].value);
  char version[VERSION_TEXT_SIZE];
  rom_version_text(header->rom_version, version);
  vz_log_debug("rom_version_cmp:%s rom_version:%s\n", version, env[row].value);
  return strcmp(version, env[row].value) == 0 ? Fail(UPD_MSG_ROM_VERSION_SAME) : 0;
}

}  // namespace

extern "C" int rom_pack_check(const uint8_t *image, uint64_t image_len, env_item *env, rom_header *header,
                              partition_header *partitions, int32_t *flags) {
  if (!image || !env || !header || !partitions || !flags) return -1;
  CheckRun run = {image, image_len, env, header, Chain()};
  int result = CheckRomHeader(image, image_len, env, header);
  if (result == 0) result = CheckRomData(image, image_len, header, &run.chain);
  if (result == 0) result = CheckDevice(header);
  if (result != 0) return result;
  result = load_env(env);
  if (result < 0) return Fail(result);
  result = CheckPartitions(&run, partitions, flags);
  if (result != 0) return result;
  return CheckRomVersion(env, header);
}
