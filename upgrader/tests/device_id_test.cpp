// Hardware id and MCU type from the board's misc files.
#include <gtest/gtest.h>

#include <string>

#include "device_id.h"
#include "upgrader_device.h"

namespace {

struct HwCase {
  const char *name;
  const char *file;  // nullptr: no hardware-id file
  uint8_t bytes[8];
};

class HwVersionTest : public ::testing::TestWithParam<HwCase> {};

TEST_P(HwVersionTest, BuildsTheEightBytes) {
  const HwCase &c = GetParam();
  UpgraderDevice device;
  if (c.file) device.Write("/proc/misc_zu0/hwid", c.file);
  hw_version v = {};
  ASSERT_EQ(0, read_hw_version(&v));
  for (int i = 0; i < 8; i++) EXPECT_EQ(c.bytes[i], v.bytes[i]) << "byte " << i;
  if (!c.file) {
    EXPECT_EQ(1, device.Count("fgets cat /proc/misc_zu0/hwid failed."));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, HwVersionTest,
    ::testing::Values(HwCase{"missing", nullptr, {41, 0, 0, 0, 0, 0, 0, 0}},
                      HwCase{"version", "version=7\n", {41, 0, 0, 7, 0, 0, 0, 0}},
                      HwCase{"no_version_word", "hwid=3\n", {41, 0, 0, 0, 0, 0, 0, 0}},
                      HwCase{"dotted", "version=1.2\n", {41, 0, 0, 1, 2, 0, 0, 0}},
                      HwCase{"low_byte", "pcb version=263", {41, 0, 0, 7, 0, 0, 0, 0}},
                      HwCase{"not_a_number", "version=x\n", {41, 0, 0, 0, 0, 0, 0, 0}},
                      HwCase{"many_fields", "version=1.2.3.4.5.6.7\n", {41, 0, 0, 1, 2, 3, 4, 5}}),
    [](const ::testing::TestParamInfo<HwCase> &info) { return std::string(info.param.name); });

TEST(HwVersionTest, LogsTheResult) {
  UpgraderDevice device;
  device.Write("/proc/misc_zu0/hwid", "version=7\n");
  hw_version v = {};
  read_hw_version(&v);
  EXPECT_EQ(1, device.Count("hw_version: 41.0.0.7.0.0.0.0\n"));
}

struct McuCase {
  const char *name;
  const char *file;
  int type;
};

class McuTypeTest : public ::testing::TestWithParam<McuCase> {};

TEST_P(McuTypeTest, TakesBits16To23) {
  const McuCase &c = GetParam();
  UpgraderDevice device;
  device.Write("/proc/misc_zu0/mcu_ver", c.file);
  int type = -5;
  ASSERT_EQ(0, read_mcu_type(&type));
  EXPECT_EQ(c.type, type);
}

INSTANTIATE_TEST_SUITE_P(Files, McuTypeTest,
                         ::testing::Values(McuCase{"cs32f035", "65536", 1}, McuCase{"unknown", "16777215\n", 255},
                                           McuCase{"empty", "", 0}, McuCase{"text", "abc", 0},
                                           McuCase{"type_2", "131073", 2}, McuCase{"above_bit_23", "33554432", 0}),
                         [](const ::testing::TestParamInfo<McuCase> &info) { return std::string(info.param.name); });

TEST(McuTypeTest, MissingFileLeavesTheTypeAlone) {
  UpgraderDevice device;
  int type = 9;
  EXPECT_EQ(-1, read_mcu_type(&type));
  EXPECT_EQ(9, type);
  EXPECT_EQ(1, device.Count("open /proc/misc_zu0/mcu_ver error\n"));
}

}  // namespace
