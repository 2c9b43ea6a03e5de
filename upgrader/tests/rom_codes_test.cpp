// Every result code of the image check, each reached by one image of the table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rom_check_fixture.h"

namespace {

using romtool::GetU32;
using romtool::Layout;
using romtool::PutU32;
using Image = std::vector<uint8_t>;

struct Arrange {
  romtool::ImagePlan &plan;
  UpgraderDevice &device;
  std::function<void(Image &, const Layout &)> damage;
};

struct RomCase {
  const char *name;
  int code;
  void (*arrange)(Arrange &);
};

void Reseal(Image &image) {
  romtool::SealRomData(image);
  romtool::SealRomHeader(image);
}

void SetPart(Arrange &a, size_t k, uint32_t field, uint32_t value) {
  a.damage = [k, field, value](Image &image, const Layout &layout) {
    romtool::SetPartitionField(image, layout, k, field, value);
  };
}

const RomCase kCases[] = {
    {"installs", 0, [](Arrange &) {}},
    {"odd_header_offset", 0, [](Arrange &a) { a.plan.header_size = 130; }},
    {"no_partitions", 0, [](Arrange &a) { a.plan.partitions.clear(); }},
    {"short_header_unscrambled", 0,
     [](Arrange &a) {
       a.plan.header_size = 124;
       a.plan.encrypt_type = 0;
     }},
    {"tool_written", PARTITION_TOOL_WRITTEN,
     [](Arrange &a) {
       romtool::PartitionPlan tool;
       tool.id = 255;
       tool.type = 1;
       tool.version = Version(1, 10, 0, 17);
       tool.data = TestData(2000, 9);
       a.plan.partitions.insert(a.plan.partitions.begin() + 1, tool);
     }},
    {"rom_version_same", UPD_MSG_ROM_VERSION_SAME,
     [](Arrange &a) { a.device.SetVersionFile("[Version]\nRomVersion=1.0.0.2\n"); }},
    {"not_a_rom", UPD_MSG_ARG_ADDR_ERR,
     [](Arrange &a) { a.damage = [](Image &image, const Layout &) { PutU32(image, 0, 0x52524F4E); }; }},
    {"magic2", UPD_MSG_ROM_HEADER_RROM_ERR,
     [](Arrange &a) {
       a.damage = [](Image &image, const Layout &) {
         PutU32(image, 104, 0);
         romtool::SealRomHeader(image);
       };
     }},
    {"too_many_partitions", UPD_MSG_PART_NUM_ERR,
     [](Arrange &a) {
       a.damage = [](Image &image, const Layout &) {
         PutU32(image, 20, 15);
         romtool::SealRomHeader(image);
       };
     }},
    {"header_check_word", UPD_MSG_ROM_HEADER_CHECKSUM_ERR,
     [](Arrange &a) { a.damage = [](Image &image, const Layout &) { image[50] ^= 1; }; }},
    {"rom_check_word", UPD_MSG_ROM_CHECKSUM_ERR,
     [](Arrange &a) {
       a.damage = [](Image &image, const Layout &layout) {
         image[layout.partition_data[1] + 5] ^= 0x40;
         romtool::SealPartitionData(image, layout.partition_header[1]);
         romtool::SealPartitionHeader(image, layout.partition_header[1]);
       };
     }},
    {"touchscreen", ROM_TOUCHSCREEN_REJECTED, [](Arrange &a) { a.plan.rom_flags = ROM_FLAG_TOUCHSCREEN; }},
    {"no_cs32f035", UPD_MSG_MCU_TYPE_IS_NOT_PROTYPE,
     [](Arrange &a) {
       a.plan.rom_flags = ROM_FLAG_NO_CS32F035;
       a.device.Write("/proc/misc_zu0/mcu_ver", "65536");
     }},
    {"device_id", UPD_MSG_MACHINE_ID_ERR, [](Arrange &a) { a.plan.device_id = 42; }},
    {"env_command", -1, [](Arrange &a) { a.device.root().ScriptCommand("/tmp/bin/cat *", 1); }},
    {"env_overflow", UPD_MSG_READ_ENV_FAILED,
     [](Arrange &a) {
       std::string dump;
       for (int i = 0; i < 50; i++) dump += "SW_OEM x\n";
       a.device.SetEnvDump(dump);
     }},
    {"partition_magic", UPD_MSG_PART_HEADER_RPAT_ERR,
     [](Arrange &a) {
       a.damage = [](Image &image, const Layout &layout) {
         PutU32(image, layout.partition_header[1], 0x52504155);
         Reseal(image);
       };
     }},
    {"partition_header_check_word", UPD_MSG_PART_HEADER_CHECKSUM_ERR,
     [](Arrange &a) {
       a.damage = [](Image &image, const Layout &layout) {
         PutU32(image, layout.partition_header[0] + 20, 9);
         Reseal(image);
       };
     }},
    {"partition_data_check_word", UPD_MSG_PART_CHECKSUM_ERR,
     [](Arrange &a) {
       a.damage = [](Image &image, const Layout &layout) {
         image[layout.partition_data[0] + 2000] ^= 1;
         Reseal(image);
       };
     }},
    {"partition_id", UPD_MSG_PARTITION_ID_ERROR, [](Arrange &a) { SetPart(a, 0, 24, 14); }},
    {"partition_id_254", UPD_MSG_PARTITION_ID_ERROR, [](Arrange &a) { SetPart(a, 1, 24, 254); }},
    {"flash_partition_type", UPD_MSG_PARTITION_TYPE_ERROR, [](Arrange &a) { SetPart(a, 0, 12, 3); }},
    {"mtd_row_missing", UPD_MSG_MTD_ENV_LOSED, [](Arrange &a) { SetPart(a, 1, 24, 5); }},
    {"mtd_range_empty", UPD_MSG_MTD_ADDR_RANGE_ERR,
     [](Arrange &a) { a.device.SetEnvDump("mtd2 0x0,0x100000\nmtd3 0x100000,0x100000\n"); }},
    {"mtd_range_one_byte_short", UPD_MSG_MTD_ADDR_RANGE_ERR,
     [](Arrange &a) { a.device.SetEnvDump("mtd2 0x0,0xbb7\nmtd3 0x0,0x5dc\n"); }},
    {"mtd_range_exact", 0, [](Arrange &a) { a.device.SetEnvDump("mtd2 0x0,0xbb8\nmtd3 0x0,0x5dc\n"); }},
    {"mtd_device_missing", UPD_MSG_MTD_ADDR_ERR, [](Arrange &a) { a.device.Remove("/dev/mtdblock3"); }},
    // Images whose fields point outside them.
    {"empty_image", UPD_MSG_ARG_ADDR_ERR, [](Arrange &a) { a.damage = [](Image &image, const Layout &) { image.resize(3); }; }},
    {"cut_before_magic2", UPD_MSG_ROM_HEADER_RROM_ERR,
     [](Arrange &a) { a.damage = [](Image &image, const Layout &) { image.resize(100); }; }},
    {"cut_inside_header", UPD_MSG_ROM_HEADER_CHECKSUM_ERR,
     [](Arrange &a) { a.damage = [](Image &image, const Layout &) { image.resize(139); }; }},
    {"short_header_size_cut", UPD_MSG_ROM_HEADER_CHECKSUM_ERR,
     [](Arrange &a) {
       a.plan.header_size = 8;
       a.plan.partitions.clear();
       a.damage = [](Image &image, const Layout &) { image.resize(24); };
     }},
    {"header_size_past_copy", UPD_MSG_ROM_HEADER_CHECKSUM_ERR,
     [](Arrange &a) {
       a.damage = [](Image &image, const Layout &) {
         PutU32(image, 4, 165);
         romtool::SealRomHeader(image);
       };
     }},
    {"header_size_huge", UPD_MSG_ROM_HEADER_CHECKSUM_ERR,
     [](Arrange &a) { a.damage = [](Image &image, const Layout &) { PutU32(image, 4, 0xFFFFFFF4); }; }},
    {"rom_span_past_end", UPD_MSG_ROM_CHECKSUM_ERR,
     [](Arrange &a) { a.damage = [](Image &image, const Layout &) { image.resize(image.size() - 1); }; }},
    {"rom_size_huge", UPD_MSG_ROM_CHECKSUM_ERR,
     [](Arrange &a) {
       a.damage = [](Image &image, const Layout &) {
         PutU32(image, 36, 0xFFFFFFFF);
         romtool::SealRomHeader(image);
       };
     }},
    {"header_chain_leaves_image", UPD_MSG_PART_HEADER_RPAT_ERR,
     [](Arrange &a) {
       // Without data the image ends right after the second header.
       for (romtool::PartitionPlan &part : a.plan.partitions) part.data.clear();
       a.damage = [](Image &image, const Layout &) {
         PutU32(image, 20, 3);
         romtool::SealRomHeader(image);
       };
     }},
    {"partition_check_word_outside", UPD_MSG_PART_HEADER_CHECKSUM_ERR,
     [](Arrange &a) {
       a.plan.rom_span_covers_data = false;
       a.damage = [](Image &image, const Layout &layout) {
         PutU32(image, layout.partition_header[1] + 4, 0xFFFFFFFC);
         Reseal(image);
       };
     }},
    {"partition_data_outside", UPD_MSG_PART_CHECKSUM_ERR, [](Arrange &a) { SetPart(a, 1, 40, 0xFFFFFF00); }},
    {"partition_size_outside", UPD_MSG_PART_CHECKSUM_ERR, [](Arrange &a) { SetPart(a, 0, 32, 0xFFFFFFFF); }},
};

void PrintTo(const RomCase &c, std::ostream *out) { *out << c.name; }

class RomCodesTest : public RomCheckFixture, public ::testing::WithParamInterface<RomCase> {};

TEST_P(RomCodesTest, ImageGivesItsCode) {
  const RomCase &c = GetParam();
  Arrange arrange{plan_, device_, nullptr};
  c.arrange(arrange);
  Image image = romtool::BuildImage(plan_, &layout_);
  if (arrange.damage) arrange.damage(image, layout_);
  // An exact-size heap copy, so that any read past the end is caught.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[image.size()]);
  std::copy(image.begin(), image.end(), exact.get());
  EXPECT_EQ(c.code, Check(exact.get(), image.size())) << device_.Log();
  // The device-id refusal logs only its own line.
  const char *text = c.code == UPD_MSG_MACHINE_ID_ERR ? nullptr : upd_msg_text(c.code);
  if (text) {
    EXPECT_GE(device_.Count(text), 1) << "logged its text";
  }
}

INSTANTIATE_TEST_SUITE_P(Images, RomCodesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RomCase> &info) { return std::string(info.param.name); });

TEST_F(RomCheckFixture, NoImageFailsSilently) {
  EXPECT_EQ(-1, Check(nullptr, 0));
  EXPECT_EQ("", device_.Log());
}

}  // namespace
