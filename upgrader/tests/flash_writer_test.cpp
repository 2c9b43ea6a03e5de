// The flash writer on simulated NAND partitions, with the UI server stand-in
// receiving the progress.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "flash_writer.h"
#include "ipc.h"
#include "rom_builder.h"
#include "rom_check.h"
#include "rom_check_fixture.h"
#include "slateview.h"
#include "ui_recorder.h"
#include "upgrader_device.h"

namespace {

constexpr uint32_t kBlock = FLASH_BLOCK_SIZE;
constexpr char kOld = '\x5a';

class FlashWriterTest : public ::testing::Test {
 protected:
  FlashWriterTest() {
    setenv("UPGRADER_PAUSE_MS", "1", 1);
    ipc_register(IPC_ID_UPGRADER);
    g_encrypt_type = 0;
  }
  ~FlashWriterTest() override { unsetenv("UPGRADER_PAUSE_MS"); }

  // /dev/mtd<n> of `blocks` blocks holding old contents, its row in the
  // environment table spanning env_blocks blocks.
  void AddPartition(int n, int blocks, const std::string &settings = "", int env_blocks = -1) {
    device_.Write("/dev/mtd" + std::to_string(n), std::string(static_cast<size_t>(blocks) * kBlock, kOld));
    device_.Write("/dev/mtd" + std::to_string(n) + ".nand", settings);
    env_item &row = env_[rows_++];
    snprintf(row.name, sizeof row.name, "mtd%d", n);
    row.start_addr = 0x400000;
    row.end_addr = row.start_addr + static_cast<uint32_t>(env_blocks < 0 ? blocks : env_blocks) * kBlock;
  }

  // One partition of the image: its data appended, its header filled.
  void AddData(int id, const std::vector<uint8_t> &data) {
    partition_header ph{};
    ph.partition_id = static_cast<uint32_t>(id);
    ph.partition_size = static_cast<uint32_t>(data.size());
    ph.partition_offset = static_cast<uint32_t>(image_.size());
    image_.insert(image_.end(), data.begin(), data.end());
    parts_.push_back(ph);
    flags_.push_back(1);
  }

  int Burn() {
    return burn_partitions(image_.data(), env_, static_cast<int>(parts_.size()), parts_.data(), flags_.data(),
                           &ui_);
  }

  std::string Flash(int n) const { return device_.Read("/dev/mtd" + std::to_string(n)); }
  std::string Block(int n, int b) const { return Flash(n).substr(static_cast<size_t>(b) * kBlock, kBlock); }
  static std::string Bytes(const std::vector<uint8_t> &data, size_t from, size_t len) {
    return std::string(data.begin() + static_cast<long>(from), data.begin() + static_cast<long>(from + len));
  }
  std::vector<int> Progress() {
    recorder_.WaitCount(1);
    // The last value of a run is 100 from burn_partitions.
    WaitFor([&] {
      auto p = recorder_.Params(MSG_UI_SET_PROGRESS);
      return !p.empty() && p.back() == 100;
    }, 3000);
    return recorder_.Params(MSG_UI_SET_PROGRESS);
  }

  UpgraderDevice device_;
  UiRecorder recorder_{device_.root()};
  CSlateview ui_;
  env_item env_[ENV_TABLE_ROWS] = {};
  int rows_ = 0;
  std::vector<uint8_t> image_;
  std::vector<partition_header> parts_;
  std::vector<int32_t> flags_;
};

struct BadBlockCase;
void PrintTo(const BadBlockCase &c, std::ostream *os);

struct BadBlockCase {
  const char *name;
  std::string bad;           // bad block numbers of an 8-block partition
  std::vector<int> placed;   // the blocks that receive data blocks 0..3 (3: the tail)
};

void PrintTo(const BadBlockCase &c, std::ostream *os) { *os << c.name; }

class BadBlockPlacement : public FlashWriterTest, public ::testing::WithParamInterface<BadBlockCase> {};

TEST_P(BadBlockPlacement, DataFillsTheFirstGoodBlocksAndTheRestIsErased) {
  const BadBlockCase &c = GetParam();
  AddPartition(2, 8, "bad " + c.bad + "\n");
  std::vector<uint8_t> data = TestData(3 * kBlock + 1000, 9);
  AddData(2, data);
  ASSERT_EQ(Burn(), 0);

  std::vector<bool> bad(8, false);
  for (char ch : c.bad)
    if (ch >= '0' && ch <= '7') bad[static_cast<size_t>(ch - '0')] = true;
  for (size_t k = 0; k < 3; k++)
    EXPECT_EQ(Block(2, c.placed[k]), Bytes(data, k * kBlock, kBlock)) << "data block " << k;
  std::string tail = Block(2, c.placed[3]);
  EXPECT_EQ(tail.substr(0, 1000), Bytes(data, 3 * kBlock, 1000));
  EXPECT_EQ(tail.substr(1000), std::string(kBlock - 1000, '\xff')) << "tail padded with 0xFF";
  for (int b = c.placed[3] + 1; b < 8; b++)
    EXPECT_EQ(Block(2, b), std::string(kBlock, bad[static_cast<size_t>(b)] ? kOld : '\xff')) << "block " << b;
  for (int b = 0; b < 8; b++)
    if (bad[static_cast<size_t>(b)]) {
      EXPECT_EQ(Block(2, b), std::string(kBlock, kOld)) << "bad block " << b;
    }
  EXPECT_EQ(device_.Count("write done\n"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadBlockPlacement,
                         ::testing::Values(BadBlockCase{"first", "0", {1, 2, 3, 4}},
                                           BadBlockCase{"middle", "2", {0, 1, 3, 4}},
                                           BadBlockCase{"last", "7", {0, 1, 2, 3}},
                                           BadBlockCase{"several", "0 2 4 5", {1, 3, 6, 7}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FlashWriterTest, DataBeyondTheGoodBlocksIsRefusedBeforeAnyErase) {
  AddPartition(2, 8, "bad 1 3 5 6 7\n");  // three good blocks for four
  AddData(2, TestData(3 * kBlock + 1, 3));
  EXPECT_EQ(Burn(), UPD_MSG_FLASH_WRITE_ERR);
  EXPECT_EQ(Flash(2), std::string(8 * kBlock, kOld));
  EXPECT_EQ(device_.Count("UPD_MSG_FLASH_WRITE_ERR\n"), 1);
}

TEST_F(FlashWriterTest, ARangeBeyondTheDeviceOrNoRoomAtAllIsRefused) {
  AddPartition(2, 4, "", 8);  // the table claims 8 blocks, the device has 4
  AddPartition(3, 4, "", 0);  // no block for the data
  AddData(2, TestData(1000, 1));
  EXPECT_EQ(Burn(), UPD_MSG_FLASH_WRITE_ERR);
  EXPECT_EQ(Flash(2), std::string(4 * kBlock, kOld));
  parts_[0].partition_id = 3;
  EXPECT_EQ(Burn(), UPD_MSG_FLASH_WRITE_ERR);
  EXPECT_EQ(Flash(3), std::string(4 * kBlock, kOld));
}

TEST_F(FlashWriterTest, AnUnusableGeometryIsRefusedWithoutWriting) {
  for (const char *settings : {"erasesize 0x10000\n", "fail_info\n"}) {
    AddPartition(2, 4, settings);
    rows_ = 0;
    image_.clear();
    parts_.clear();
    flags_.clear();
    AddPartition(2, 4, settings);
    AddData(2, TestData(2 * kBlock, 4));
    EXPECT_EQ(Burn(), UPD_MSG_FLASH_ERASE_ERR) << settings;
    EXPECT_EQ(Flash(2), std::string(4 * kBlock, kOld)) << settings;
  }
  EXPECT_EQ(device_.Count("meminfo.erasesize = 0x10000\n"), 1);
}

TEST_F(FlashWriterTest, WholeBlocksWriteNoTail) {
  AddPartition(2, 4);
  std::vector<uint8_t> data = TestData(2 * kBlock, 5);
  AddData(2, data);
  ASSERT_EQ(Burn(), 0);
  EXPECT_EQ(Flash(2), Bytes(data, 0, data.size()) + std::string(2 * kBlock, '\xff'));
  EXPECT_EQ(device_.Count("write done\n"), 0);
  EXPECT_EQ(device_.Count("last size:0\n"), 1);
}

TEST_F(FlashWriterTest, ProgressMovesByTwoStepsPerPartition) {
  AddPartition(2, 8);
  AddPartition(3, 4, "bad 0\n");
  AddData(2, TestData(1000, 1));
  AddData(3, TestData(1000, 2));
  ASSERT_EQ(Burn(), 0);
  // n = 2, step 21: mtd2 from 16 + 21 by 21 * j / 8; mtd3 from 58 + 21 by 21 * j / 4 over its 3 good blocks.
  EXPECT_EQ(Progress(), (std::vector<int>{39, 42, 44, 47, 50, 52, 55, 58, 84, 89, 94, 100}));
}

TEST_F(FlashWriterTest, NoPartitionsShowOnlyTheEnd) {
  EXPECT_EQ(burn_partitions(nullptr, env_, 0, nullptr, nullptr, &ui_), 0);
  EXPECT_EQ(Progress(), std::vector<int>{100});
}

TEST_F(FlashWriterTest, EncryptedHeadsReachTheFlashDecryptedWhileTheImageStays) {
  g_encrypt_type = 1;
  AddPartition(2, 2);
  AddPartition(3, 2);
  std::vector<uint8_t> clear = TestData(kBlock + 5000, 6);
  std::vector<uint8_t> encrypted = clear;
  romtool::EncryptHead(encrypted.data());
  std::vector<uint8_t> small = TestData(1000, 7);  // below 1024: written as it is
  AddData(2, encrypted);
  AddData(3, small);
  std::vector<uint8_t> before = image_;
  ASSERT_EQ(Burn(), 0);
  EXPECT_EQ(Flash(2).substr(0, clear.size()), Bytes(clear, 0, clear.size()));
  EXPECT_EQ(Flash(3).substr(0, small.size()), Bytes(small, 0, small.size()));
  EXPECT_EQ(image_, before);
}

TEST_F(FlashWriterTest, AFailureInTheSecondOfThreeLeavesTheThirdAlone) {
  AddPartition(2, 2);
  AddPartition(3, 2, "fail_write 1\n");
  AddPartition(4, 2);
  std::vector<uint8_t> data = TestData(kBlock + 100, 8);
  AddData(2, data);
  AddData(3, data);
  AddData(4, data);
  EXPECT_EQ(Burn(), UPD_MSG_FLASH_WRITE_ERR);
  EXPECT_EQ(Flash(2).substr(0, data.size()), Bytes(data, 0, data.size()));
  EXPECT_EQ(Block(3, 0), Bytes(data, 0, kBlock)) << "the failing partition is partly written";
  EXPECT_EQ(Flash(4), std::string(2 * kBlock, kOld));
  EXPECT_EQ(device_.Count("UPD_MSG_FLASH_WRITE_ERR\n"), 1);
}

TEST_F(FlashWriterTest, ErrorsOfTheWriter) {
  AddPartition(2, 2, "fail_erase 0\n");
  AddData(2, TestData(100, 1));
  int progress = 16;
  EXPECT_EQ(write_mtd_flash_with_progress(nullptr, image_.data(), env_, &progress, 1, &ui_), -1);
  EXPECT_EQ(write_mtd_flash_with_progress(&parts_[0], nullptr, env_, &progress, 1, &ui_), -1);
  EXPECT_EQ(write_mtd_flash_with_progress(&parts_[0], image_.data(), env_, &progress, 1, &ui_),
            UPD_MSG_FLASH_ERASE_ERR);
  partition_header other = parts_[0];
  other.partition_id = 6;
  EXPECT_EQ(write_mtd_flash_with_progress(&other, image_.data(), env_, &progress, 1, &ui_), UPD_MSG_MTD_ENV_LOSED);
  snprintf(env_[rows_].name, sizeof env_[rows_].name, "mtd6");
  EXPECT_EQ(write_mtd_flash_with_progress(&other, image_.data(), env_, &progress, 1, &ui_), UPD_MSG_MTD_ADDR_ERR);
  EXPECT_EQ(progress, 16);
  EXPECT_EQ(device_.Count("mtd6 isnot exist!\n"), 1);
  EXPECT_EQ(device_.Count("/dev/mtd6 open failed!\n"), 1);
}

TEST_F(FlashWriterTest, ABadBlockQueryThatFailsCountsAsBad) {
  AddPartition(2, 3, "fail_badquery 0\n");
  std::vector<uint8_t> data = TestData(kBlock, 2);
  AddData(2, data);
  ASSERT_EQ(Burn(), 0);
  EXPECT_EQ(Block(2, 0), std::string(kBlock, kOld));
  EXPECT_EQ(Block(2, 1), Bytes(data, 0, kBlock));
  EXPECT_EQ(device_.Count("ioctl error MEMGETBADBLOCK [check_bad_block-1186]"), 1);
}

}  // namespace
