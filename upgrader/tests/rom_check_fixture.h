// A device that accepts the default image, and the image to change per test.
#ifndef UPGRADER_TESTS_ROM_CHECK_FIXTURE_H
#define UPGRADER_TESTS_ROM_CHECK_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "rom_builder.h"
#include "rom_check.h"
#include "upgrader_device.h"

std::vector<uint8_t> TestData(size_t size, uint8_t seed);
uint32_t Version(int a, int b, int c, int d);

// Two flash partitions (ids 2 and 3, one encrypted head each) of a newer
// version than the device's, on a device whose environment fits them.
romtool::ImagePlan DefaultPlan();

class RomCheckFixture : public ::testing::Test {
 protected:
  RomCheckFixture();
  int Check(const std::vector<uint8_t> &image);
  int Check(const uint8_t *image, size_t len);

  UpgraderDevice device_;
  romtool::ImagePlan plan_;
  romtool::Layout layout_;
  env_item env_[ENV_TABLE_ROWS];
  rom_header header_;
  partition_header parts_[ROM_PARTITION_MAX];
  int32_t flags_[ROM_PARTITION_MAX];
};

#endif
