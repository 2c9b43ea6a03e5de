// The simulated NAND device holds to what real NAND allows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "mtd.h"
#include "temp_root.h"

namespace {

constexpr uint32_t kBlock = 0x20000;

class NandSimTest : public ::testing::Test {
 protected:
  int Open(int blocks, const std::string &settings) {
    root_.Write("/dev/mtd5", std::string(static_cast<size_t>(blocks) * kBlock, '\x5a'));
    root_.Write("/dev/mtd5.nand", settings);
    fd_ = mtd_open(5);
    return fd_;
  }
  void TearDown() override { mtd_close(fd_); }

  TempRoot root_;
  int fd_ = -1;
};

TEST_F(NandSimTest, GeometryAndBadBlocksComeFromTheSettings) {
  ASSERT_GE(Open(4, "bad 1 3\nwritesize 4096\n"), 0);
  mtd_geometry g;
  ASSERT_EQ(mtd_get_info(fd_, &g), 0);
  EXPECT_EQ(g.size, 4 * kBlock);
  EXPECT_EQ(g.erasesize, kBlock);
  EXPECT_EQ(g.writesize, 4096u);
  EXPECT_EQ(mtd_block_is_bad(fd_, 0), 0);
  EXPECT_EQ(mtd_block_is_bad(fd_, kBlock), 1);
  EXPECT_EQ(mtd_block_is_bad(fd_, 3 * kBlock + 100), 1);
}

TEST_F(NandSimTest, WritesNeedAFreshErase) {
  ASSERT_GE(Open(2, ""), 0);
  std::vector<uint8_t> block(kBlock, 0x11);
  EXPECT_EQ(mtd_write(fd_, block.data(), kBlock), -1) << "a fresh device counts as written";
  ASSERT_EQ(mtd_erase(fd_, 0, kBlock), 0);
  EXPECT_EQ(root_.Read("/dev/mtd5").substr(0, 4), std::string(4, '\xff'));
  EXPECT_EQ(mtd_write(fd_, block.data(), kBlock), static_cast<ssize_t>(kBlock));
  ASSERT_EQ(lseek(fd_, 0, SEEK_SET), 0);
  EXPECT_EQ(mtd_write(fd_, block.data(), kBlock), -1) << "written twice without an erase";
  EXPECT_EQ(errno, EIO);
  ASSERT_EQ(mtd_erase(fd_, 0, kBlock), 0);
  ASSERT_EQ(lseek(fd_, 0, SEEK_SET), 0);
  EXPECT_EQ(mtd_write(fd_, block.data(), kBlock), static_cast<ssize_t>(kBlock));
}

TEST_F(NandSimTest, RefusesWhatRealNandRefuses) {
  ASSERT_GE(Open(3, "bad 2\nfail_write 1\nfail_erase 0\n"), 0);
  std::vector<uint8_t> data(kBlock, 0);
  EXPECT_EQ(mtd_erase(fd_, 0, kBlock), -1) << "injected erase fault";
  EXPECT_EQ(mtd_erase(fd_, 100, kBlock), -1) << "unaligned start";
  EXPECT_EQ(mtd_erase(fd_, kBlock, 1000), -1) << "partial block";
  EXPECT_EQ(mtd_erase(fd_, 2 * kBlock, kBlock), -1) << "bad block";
  EXPECT_EQ(mtd_erase(fd_, 2 * kBlock, 2 * kBlock), -1) << "beyond the device";
  ASSERT_EQ(mtd_erase(fd_, kBlock, kBlock), 0);
  ASSERT_EQ(mtd_skip(fd_, kBlock), static_cast<off_t>(kBlock));
  EXPECT_EQ(mtd_write(fd_, data.data(), kBlock), -1) << "injected write fault";
  ASSERT_EQ(lseek(fd_, kBlock + 10, SEEK_SET), static_cast<off_t>(kBlock + 10));
  EXPECT_EQ(mtd_write(fd_, data.data(), 2048), -1) << "unaligned page";
}

TEST_F(NandSimTest, QueriesFailOnRequest) {
  ASSERT_GE(Open(2, "fail_info\nfail_badquery 1\nerasesize 0x10000\n"), 0);
  mtd_geometry g;
  EXPECT_EQ(mtd_get_info(fd_, &g), -1);
  EXPECT_EQ(mtd_block_is_bad(fd_, 0x10000), -1);
  EXPECT_EQ(mtd_block_is_bad(fd_, 0), 0);
}

TEST(MtdOpen, MissingDeviceFails) {
  TempRoot root;
  EXPECT_EQ(mtd_open(9), -1);
}

}  // namespace
