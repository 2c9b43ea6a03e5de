// Partition selection, versions and the special partitions' files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "rom_check_fixture.h"

namespace {

using Image = std::vector<uint8_t>;

std::string Text(const std::vector<uint8_t> &data) { return std::string(data.begin(), data.end()); }

romtool::PartitionPlan Special(uint32_t type, uint32_t version, size_t size, uint8_t seed) {
  romtool::PartitionPlan part;
  part.id = 255;
  part.type = type;
  part.version = version;
  part.data = TestData(size, seed);
  return part;
}

class RomPartitionsTest : public RomCheckFixture {
 protected:
  int CheckPlan() { return Check(romtool::BuildImage(plan_, &layout_)); }
};

TEST_F(RomPartitionsTest, SelectsPartitionsAndNotesTheImage) {
  EXPECT_EQ(0, CheckPlan());
  EXPECT_EQ(1, flags_[0]);
  EXPECT_EQ(1, flags_[1]);
  EXPECT_EQ(7, flags_[2]) << "flags past the chain are left alone";
  EXPECT_EQ(1u, g_encrypt_type);
  EXPECT_EQ(41u, header_.device_id) << "the record holds the clear header";
  EXPECT_EQ(2u, header_.partition_num);
  EXPECT_EQ(3u, parts_[1].partition_id);
  EXPECT_EQ(1500u, parts_[1].partition_size);
  int row = -1;
  EXPECT_EQ(0, find_env(env_, "mtd3", &row)) << "the environment stays filled for the writer";
  EXPECT_EQ(1, device_.Count("rom_version_cmp:1.0.0.2 rom_version:1.0.0.1\n"));
}

TEST_F(RomPartitionsTest, SameVersionPartitionIsNotSelected) {
  device_.SetVersionFile("[Version]\nRomVersion=1.0.0.1\nMtd2Version=1.0.0.2\n");
  EXPECT_EQ(0, CheckPlan());
  EXPECT_EQ(0, flags_[0]);
  EXPECT_EQ(1, flags_[1]);
  EXPECT_EQ(1, device_.Count("UPD_MSG_PART_VERSION_SAME\n"));
  EXPECT_EQ(1, device_.Count("Mtd3Version env isnot exist!\n"));
}

TEST_F(RomPartitionsTest, EveryPartitionLookedAtWhenTheRomVersionIsInstalled) {
  device_.SetVersionFile("[Version]\nRomVersion=1.0.0.2\nMtd2Version=1.0.0.2\n");
  EXPECT_EQ(UPD_MSG_ROM_VERSION_SAME, CheckPlan());
  EXPECT_EQ(0, flags_[0]);
  EXPECT_EQ(1, flags_[1]);
}

TEST_F(RomPartitionsTest, ForcedRomSelectsEveryPartitionWithoutVersions) {
  plan_.process_type = 1;
  device_.SetVersionFile("[Version]\nRomVersion=1.0.0.2\nMtd2Version=1.0.0.2\nMtd3Version=1.0.0.2\n");
  EXPECT_EQ(0, CheckPlan());
  EXPECT_EQ(1, flags_[0]);
  EXPECT_EQ(1, flags_[1]);
  EXPECT_EQ(2, device_.Count("rom force upgrade!\n"));
  EXPECT_EQ(1, device_.Count("rom force upgrader!\n"));
}

TEST_F(RomPartitionsTest, ForcedPartitionIsSelected) {
  plan_.partitions[0].process_type = 1;
  device_.SetVersionFile("[Version]\nMtd2Version=1.0.0.2\n");
  EXPECT_EQ(0, CheckPlan());
  EXPECT_EQ(1, flags_[0]);
  EXPECT_EQ(1, device_.Count("mtd2 force upgrade!\n"));
  EXPECT_EQ(1, device_.Count("RomVersion env isnot exist!\n"));
}

TEST_F(RomPartitionsTest, McuTypesThatStillPass) {
  plan_.rom_flags = ROM_FLAG_NO_CS32F035;
  for (const char *mcu : {"0", "131072", "16711680"}) {
    device_.Write("/proc/misc_zu0/mcu_ver", mcu);
    EXPECT_EQ(0, CheckPlan()) << mcu;
  }
  EXPECT_EQ(1, device_.Count("unknow mcu_type, allow upgrader!!!"));
  EXPECT_EQ(1, device_.Count("mcu_type:2 does not support allow upgrader!!!"));
  device_.Remove("/proc/misc_zu0/mcu_ver");
  EXPECT_EQ(0, CheckPlan()) << "an unreadable file counts as no type";
}

TEST_F(RomPartitionsTest, TouchscreenIsRefusedBeforeTheMcuFileIsRead) {
  plan_.rom_flags = ROM_FLAG_TOUCHSCREEN | ROM_FLAG_NO_CS32F035;
  device_.Write("/proc/misc_zu0/mcu_ver", "65536");
  EXPECT_EQ(ROM_TOUCHSCREEN_REJECTED, CheckPlan());
  EXPECT_EQ(0, device_.Count("mcu_ver="));
  EXPECT_EQ(1, device_.Count("[upgrader_touchscreen_check:670] failed!"));
}

TEST_F(RomPartitionsTest, UpgraderToolIsWrittenAndEndsTheCheck) {
  romtool::PartitionPlan tool = Special(1, Version(1, 10, 0, 17), 2000, 9);
  plan_.partitions.insert(plan_.partitions.begin() + 1, tool);
  plan_.partitions[2].id = 9;  // never reached: no mtd9 row
  EXPECT_EQ(PARTITION_TOOL_WRITTEN, CheckPlan());
  EXPECT_EQ(1, flags_[0]);
  EXPECT_EQ(0, flags_[1]);
  EXPECT_EQ(7, flags_[2]);
  EXPECT_EQ(Text(tool.data), device_.Read("/tmp/upgrader_tool")) << "never decrypted";
  struct stat st;
  ASSERT_EQ(0, stat(device_.Host("/tmp/upgrader_tool").c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 07777);
  EXPECT_EQ(1, g_upgrader_tool_written);
  EXPECT_EQ(Version(1, 10, 0, 17), g_upgrader_tool_version);
  std::string commands = device_.Read("/var/log/commands");
  EXPECT_EQ(std::string::npos, commands.find("touch")) << commands;
  EXPECT_EQ(std::string::npos, commands.find("chmod")) << commands;
}

TEST_F(RomPartitionsTest, SameVersionToolIsSkipped) {
  plan_.partitions.push_back(Special(1, Version(1, 10, 0, 16), 100, 9));
  EXPECT_EQ(0, CheckPlan());
  EXPECT_EQ(0, flags_[2]);
  EXPECT_FALSE(device_.Exists("/tmp/upgrader_tool"));
  EXPECT_EQ(1, device_.Count("upgrader version same! version:1.10.0.16\n"));
  EXPECT_EQ(Version(1, 10, 0, 16), g_upgrader_tool_version);
}

TEST_F(RomPartitionsTest, ExistingToolOrLinkIsNeitherReplacedNorHandedOver) {
  plan_.partitions.push_back(Special(1, Version(2, 0, 0, 0), 100, 9));
  device_.Write("/tmp/upgrader_tool", "old tool");
  EXPECT_EQ(0, CheckPlan());
  EXPECT_EQ("old tool", device_.Read("/tmp/upgrader_tool"));
  EXPECT_EQ(0, g_upgrader_tool_written);
  EXPECT_EQ(0, device_.Count("open failed"));

  device_.Remove("/tmp/upgrader_tool");
  device_.Write("/data/target", "kept");
  ASSERT_EQ(0, symlink(device_.Host("/data/target").c_str(), device_.Host("/tmp/upgrader_tool").c_str()));
  EXPECT_EQ(0, CheckPlan());
  EXPECT_EQ("kept", device_.Read("/data/target"));
  EXPECT_EQ(0, g_upgrader_tool_written);
}

TEST_F(RomPartitionsTest, ConfigurationDataReplacesTheFileWithItsHeadDecrypted) {
  romtool::PartitionPlan config = Special(3, 0, 3000, 5);
  plan_.partitions.push_back(config);
  device_.Write("/config/config_modify", std::string(5000, 'z'));
  EXPECT_EQ(0, CheckPlan());
  EXPECT_EQ(0, flags_[2]);
  EXPECT_EQ(Text(config.data), device_.Read("/config/config_modify")) << "decrypted head, rest as stored, no old tail";
  Image image = romtool::BuildImage(plan_, &layout_);
  EXPECT_NE(0, memcmp(image.data() + layout_.partition_data[2], config.data.data(), 1024)) << "stored encrypted";
}

TEST_F(RomPartitionsTest, ShortConfigurationDataIsWrittenAsStored) {
  romtool::PartitionPlan config = Special(3, 0, 1000, 5);
  plan_.partitions.push_back(config);
  EXPECT_EQ(0, CheckPlan());
  EXPECT_EQ(Text(config.data), device_.Read("/config/config_modify"));
}

TEST_F(RomPartitionsTest, ConfigurationFileThatCannotBeOpenedStillCountsAsHandled) {
  plan_.partitions.push_back(Special(3, 0, 100, 5));
  ASSERT_EQ(0, rmdir(device_.Host("/config").c_str()));
  EXPECT_EQ(0, CheckPlan());
  EXPECT_EQ(0, flags_[2]);
  EXPECT_EQ(1, device_.Count("/config/config_modify open failed!\n"));
}

TEST_F(RomPartitionsTest, OtherSpecialTypesAreSkipped) {
  plan_.partitions.insert(plan_.partitions.begin(), Special(2, 0, 64, 5));
  EXPECT_EQ(0, CheckPlan());
  EXPECT_EQ(0, flags_[0]);
  EXPECT_EQ(1, flags_[1]);
}

// A tool or configuration before a damaged header is never written.
TEST_F(RomPartitionsTest, SpecialPartitionsWaitForEveryHeaderOfTheImage) {
  struct Later {
    const char *name;
    uint32_t field;
    bool seal_header;
    int code;
  };
  for (const Later &later : {Later{"header check word", 16, false, UPD_MSG_PART_HEADER_CHECKSUM_ERR},
                             Later{"data check word", 36, true, UPD_MSG_PART_CHECKSUM_ERR},
                             Later{"magic", 0, false, UPD_MSG_PART_HEADER_RPAT_ERR}}) {
    for (uint32_t type : {1u, 3u}) {
      romtool::ImagePlan plan = DefaultPlan();
      plan.partitions.insert(plan.partitions.begin(), Special(type, Version(3, 0, 0, 0), 2000, 3));
      Image image = romtool::BuildImage(plan, &layout_);
      uint64_t last = layout_.partition_header[2];
      romtool::PutU32(image, last + later.field, 0x12345678);
      if (later.seal_header) romtool::SealPartitionHeader(image, last);
      romtool::SealRomData(image);
      romtool::SealRomHeader(image);
      EXPECT_EQ(later.code, Check(image)) << later.name << ", type " << type;
      EXPECT_FALSE(device_.Exists("/tmp/upgrader_tool")) << later.name;
      EXPECT_FALSE(device_.Exists("/config/config_modify")) << later.name;
      EXPECT_EQ(0, g_upgrader_tool_written);
    }
  }
}

// A file-size limit makes every write past 100 bytes fall short.
std::string CheckUnderSizeLimit(const Image &image, int *result) {
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = {100, 100};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "setrlimit failed";
  env_item env[ENV_TABLE_ROWS];
  rom_header header;
  partition_header parts[ROM_PARTITION_MAX];
  int32_t flags[ROM_PARTITION_MAX];
  *result = rom_pack_check(image.data(), image.size(), env, &header, parts, flags);
  return "";
}

TEST_F(RomPartitionsTest, ShortWriteOfASpecialPartitionFailsTheCheck) {
  for (uint32_t type : {1u, 3u}) {
    romtool::ImagePlan plan = DefaultPlan();
    plan.partitions.insert(plan.partitions.begin(), Special(type, Version(3, 0, 0, 0), 2000, 3));
    Image image = romtool::BuildImage(plan);
    std::string failure = RunInChild([&]() -> std::string {
      int result = 0;
      std::string error = CheckUnderSizeLimit(image, &result);
      if (!error.empty()) return error;
      if (result != UPD_MSG_FLASH_WRITE_ERR) return "result " + std::to_string(result);
      return "";
    });
    EXPECT_EQ("", failure) << "type " << type;
    EXPECT_FALSE(device_.Exists("/tmp/upgrader_tool")) << "a partial tool is removed";
  }
}

}  // namespace
