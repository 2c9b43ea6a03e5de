#include "rom_check_fixture.h"

std::vector<uint8_t> TestData(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; i++) {
    x = x * 1103515245u + 12345u;
    data[i] = static_cast<uint8_t>(x >> 16);
  }
  return data;
}

uint32_t Version(int a, int b, int c, int d) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 |
         static_cast<uint32_t>(d);
}

romtool::ImagePlan DefaultPlan() {
  romtool::ImagePlan plan;
  plan.rotate_count = 77;
  plan.rom_version = Version(1, 0, 0, 2);
  plan.encrypt_type = 1;
  romtool::PartitionPlan a;
  a.id = 2;
  a.version = Version(1, 0, 0, 2);
  a.data = TestData(3000, 1);
  romtool::PartitionPlan b = a;
  b.id = 3;
  b.data = TestData(1500, 2);
  plan.partitions = {a, b};
  return plan;
}

RomCheckFixture::RomCheckFixture() : plan_(DefaultPlan()) {
  device_.SetEnvDump("mtd2 0x0,0x100000\nmtd3 0x100000,0x200000\n");
  device_.SetVersionFile("[Version]\nRomVersion=1.0.0.1\nMtd2Version=1.0.0.1\nMtd3Version=1.0.0.1\n");
  device_.AddMtdBlock(2);
  device_.AddMtdBlock(3);
  device_.Write("/proc/misc_zu0/hwid", "version=3\n");
  device_.Write("/proc/misc_zu0/mcu_ver", "0");
  g_encrypt_type = 0;
  g_upgrader_tool_version = 0;
  g_upgrader_tool_written = 0;
  for (int32_t &flag : flags_) flag = 7;
}

int RomCheckFixture::Check(const uint8_t *image, size_t len) {
  return rom_pack_check(image, len, env_, &header_, parts_, flags_);
}

int RomCheckFixture::Check(const std::vector<uint8_t> &image) { return Check(image.data(), image.size()); }
