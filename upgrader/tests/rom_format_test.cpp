// Check words, version texts and the header descrambling step.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rom_builder.h"
#include "rom_descramble.h"
#include "rom_image.h"
#include "span_sums.h"
#include "upgrader_secret_values.h"

namespace {

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out(words.size() * 4);
  size_t at = 0;
  for (uint32_t w : words) {
    romtool::PutU32(out, at, w);
    at += 4;
  }
  return out;
}

TEST(RomFormatTest, DataCheckWordXorsWholeWordsOnly) {
  std::vector<uint8_t> data = Words({0x11111111, 0x22222222, 0x44444444, 0x88888888, 0x01020304});
  EXPECT_EQ(0xFFFFFFFFu ^ 0x01020304u, rom_data_check_word(data.data(), 20));
  EXPECT_EQ(0xFFFFFFFFu ^ 0x01020304u, rom_data_check_word(data.data(), 23)) << "1 to 3 trailing bytes uncovered";
  EXPECT_EQ(0x77777777u, rom_data_check_word(data.data(), 12));
  EXPECT_EQ(0u, rom_data_check_word(data.data(), 3));
  // Any start alignment and every lane of the unrolled loop.
  std::vector<uint8_t> big(4 * 1001 + 1);
  for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<uint8_t>(i * 31 + 7);
  uint32_t expect = 0;
  for (size_t w = 0; w < 1000; w++) expect ^= rom_load_u32(big.data() + 1 + 4 * w);
  EXPECT_EQ(expect, rom_data_check_word(big.data() + 1, 4000));
}

TEST(RomFormatTest, HeaderCheckSpanFollowsTheSizeField) {
  EXPECT_EQ(136u, rom_header_check_offset(128));
  EXPECT_EQ(44u, rom_header_check_offset(36));
  EXPECT_EQ(136u, rom_header_check_offset(130));
  EXPECT_EQ(8u, rom_header_check_offset(3));
  // A size below 4 checks no word: the word at 8 must be 0.
  std::vector<uint8_t> hdr = Words({PARTITION_MAGIC, 2, 0});
  EXPECT_EQ(1, rom_header_check_ok(hdr.data(), 2));
  romtool::PutU32(hdr, 8, 1);
  EXPECT_EQ(0, rom_header_check_ok(hdr.data(), 2));
}

TEST(RomFormatTest, VersionTextIsMostSignificantByteFirst) {
  char text[VERSION_TEXT_SIZE];
  const uint8_t a[4] = {0x10, 0x00, 0x0A, 0x01};
  rom_version_text(rom_load_u32(a), text);
  EXPECT_STREQ("1.10.0.16", text);
  const uint8_t b[4] = {0x01, 0x00, 0x00, 0x0A};
  rom_version_text(rom_load_u32(b), text);
  EXPECT_STREQ("10.0.0.1", text);
  rom_version_text(0xFFFFFFFF, text);
  EXPECT_STREQ("255.255.255.255", text);
}

TEST(RomFormatTest, RegionsAreTestedWithoutWrapping) {
  EXPECT_EQ(1, rom_region_inside(0, 10, 10));
  EXPECT_EQ(0, rom_region_inside(1, 10, 10));
  EXPECT_EQ(1, rom_region_inside(10, 0, 10));
  EXPECT_EQ(0, rom_region_inside(11, 0, 10));
  EXPECT_EQ(0, rom_region_inside(0xFFFFFFF0u, 0x20, 0x100000000ull));
  EXPECT_EQ(0, rom_region_inside(~0ull, 2, ~0ull));
}

struct RotateCase {
  uint8_t count;
  uint32_t len;
  uint32_t shift;
};

class DescrambleTest : public ::testing::TestWithParam<RotateCase> {};

TEST_P(DescrambleTest, SubstitutesThenRotatesLeft) {
  const RotateCase &c = GetParam();
  std::vector<uint8_t> src(c.len);
  for (uint32_t i = 0; i < c.len; i++) src[i] = static_cast<uint8_t>(i * 13 + 5);
  std::vector<uint8_t> dst(c.len);
  EXPECT_EQ(0, descramble_rom_header(&c.count, dst.data(), c.len, src.data()));
  for (uint32_t i = 0; i < c.len; i++) {
    ASSERT_EQ(descramble_table[src[(i + c.shift) % c.len]], dst[i]) << "position " << i;
  }
  // In place, as the header step calls it.
  descramble_rom_header(&c.count, src.data(), c.len, src.data());
  EXPECT_EQ(dst, src);
}

INSTANTIATE_TEST_SUITE_P(Counts, DescrambleTest,
                         ::testing::Values(RotateCase{0, 92, 0}, RotateCase{92, 92, 0}, RotateCase{184, 92, 0},
                                           RotateCase{200, 92, 16}, RotateCase{1, 92, 1},
                                           RotateCase{255, 128, 127}, RotateCase{7, 94, 7}));

TEST(DescrambleTest, TableIsAPermutation) {
  bool seen[256] = {};
  for (int i = 0; i < 256; i++) seen[descramble_table[i]] = true;
  for (int i = 0; i < 256; i++) EXPECT_TRUE(seen[i]) << i;
}

// The builder's scrambling undone by the header step restores every field.
TEST(DescrambleTest, HeaderStepUndoesTheProducersScrambling) {
  for (uint32_t size : {128u, 130u, 132u}) {
    for (int count : {0, 5, 91, 200, 255}) {
      romtool::ImagePlan plan;
      plan.header_size = size;
      plan.rotate_count = static_cast<uint8_t>(count);
      plan.device_id = 41;
      plan.rom_version = 0x01020304;
      plan.process_type = 1;
      plan.rom_flags = 0x20;
      plan.mid_version = 0xA5A5A5A5;
      plan.partitions.push_back(romtool::PartitionPlan{});
      std::vector<uint8_t> image = romtool::BuildImage(plan);
      rom_header h;
      memcpy(&h, image.data(), sizeof h);
      EXPECT_NE(41u, h.device_id) << "stored scrambled";
      ASSERT_EQ(0, rom_header_descramble(&h));
      EXPECT_EQ(41u, h.device_id) << size << "/" << count;
      EXPECT_EQ(0x01020304u, h.rom_version);
      EXPECT_EQ(1u, h.process_type);
      EXPECT_EQ(0x20u, h.rom_flags);
      EXPECT_EQ(0xA5A5A5A5u, h.mid_version);
      EXPECT_EQ(1u, h.partition_num) << "clear word kept";
      EXPECT_EQ(romtool::GetU32(image, 36), h.rom_size);
      EXPECT_EQ(romtool::GetU32(image, 40), h.rom_checksum);
    }
  }
}

TEST(DescrambleTest, HeaderStepRefusesSizesOutsideTheBody) {
  rom_header h;
  memset(&h, 0x5A, sizeof h);
  for (uint32_t size : {0u, 127u, 165u, 0xFFFFFFFFu}) {
    h.rom_header_size = size;
    rom_header before = h;
    EXPECT_EQ(-1, rom_header_descramble(&h));
    EXPECT_EQ(0, memcmp(&before, &h, sizeof h));
  }
  h.rom_header_size = 164;
  EXPECT_EQ(0, rom_header_descramble(&h)) << "the body ends exactly at the copy's end";
}

}  // namespace

namespace {

// One pass over the span gives every inner range's check word, aligned or not.
TEST(SpanSumsTest, RangesInsideTheSpanGetTheirOwnCheckWords) {
  std::vector<uint8_t> image(5000);
  for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<uint8_t>(i * 167 + (i >> 5));
  const uint64_t span = 141, span_len = 4000;
  const DataRange ranges[] = {{141, 1000}, {1141, 1003}, {1142, 7}, {2001, 2}, {1500, 100},
                              {4139, 2},   {4140, 4},    {100, 50}, {4000, 1000}, {3000, 1142}};
  constexpr size_t kCount = sizeof ranges / sizeof ranges[0];
  RangeSum sums[kCount];
  EXPECT_EQ(rom_data_check_word(image.data() + span, span_len),
            span_check_words(image.data(), span, span_len, ranges, kCount, sums));
  const bool expect_known[kCount] = {true, true, true, true, true, true, false, false, false, true};
  for (size_t k = 0; k < kCount; k++) {
    EXPECT_EQ(expect_known[k], sums[k].known) << "range " << k;
    if (sums[k].known) {
      EXPECT_EQ(rom_data_check_word(image.data() + ranges[k].offset, ranges[k].size), sums[k].sum) << "range " << k;
    }
  }
}

TEST(SpanSumsTest, EmptySpanAndNoRanges) {
  uint8_t byte = 0x5A;
  EXPECT_EQ(0u, span_check_words(&byte, 0, 3, nullptr, 0, nullptr));
  RangeSum sum;
  DataRange range = {0, 0};
  EXPECT_EQ(0u, span_check_words(&byte, 0, 0, &range, 1, &sum));
  EXPECT_TRUE(sum.known);
  EXPECT_EQ(0u, sum.sum);
}

}  // namespace
