// The records of the Wi-Fi agent byte for byte, the SSID escapes and the
// bounds of the agent's reports.
#include "wpa_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes the length explicitly, so zero bytes inside a record are compared too.
std::string Bytes(const void *p, size_t n) { return std::string(static_cast<const char *>(p), n); }

// Builds a status report by hand instead of through the struct, so the reader is tested against
// fixed offsets: 4 bytes of state, 64 of reason, 128 of SSID. Longer texts are cut, and a text
// that fills its field gets no NUL.
std::string StatusBytes(int32_t status, const std::string &reason, const std::string &ssid) {
  std::string b(196, '\0');
  memcpy(&b[0], &status, 4);
  memcpy(&b[4], reason.data(), std::min<size_t>(reason.size(), 64));
  memcpy(&b[68], ssid.data(), std::min<size_t>(ssid.size(), 128));
  return b;
}

TEST(WpaRecordsTest, StatusLayoutIsLittleEndianWithTheTextsAt4And68) {
  WpaStatus s;
  memset(&s, 0, sizeof s);
  // Read from the other end the bytes would be 01 02 03 02, so a swapped byte order shows up in
  // the comparison.
  s.nStatus = 0x01020302;
  strcpy(s.szReason, "R");
  strcpy(s.szSsid, "S");
  std::string expected(196, '\0');
  expected[0] = 0x02, expected[1] = 0x03, expected[2] = 0x02, expected[3] = 0x01;
  expected[4] = 'R';
  expected[68] = 'S';
  EXPECT_EQ(Bytes(&s, sizeof s), expected);
}

TEST(WpaRecordsTest, ConnectInfoLayoutKeySsidNetworkIdEncMode) {
  WpaConnectInfo c;
  memset(&c, 0, sizeof c);
  strcpy(c.szKey, "K");
  strcpy(c.szSsid, "S");
  c.nNetworkId = -1;
  c.nEncMode = 4;
  std::string expected(264, '\0');
  expected[0] = 'K';
  expected[128] = 'S';
  // -1 is four bytes of 0xff; the network id comes before the encryption mode at 260, which ends
  // the record at 264.
  expected.replace(256, 4, "\xff\xff\xff\xff", 4);
  expected[260] = 4;
  EXPECT_EQ(Bytes(&c, sizeof c), expected);
}

// The sources double each backslash: "\\x41BC" is the text \x41BC. A hex escape takes two digits,
// which gives A followed by BC. Decoding is a single pass, so an escaped backslash before x41
// stays as text and is not decoded again.
TEST(WpaRecordsTest, SsidEscapes) {
  const struct {
    const char *name;
    std::string in;
    WpaRecordResult result;
    std::string out;
  } cases[] = {
      {"plain", "Home", kWpaRecordOk, "Home"},
      {"hex escape", "\\x41BC", kWpaRecordOk, "ABC"},
      {"upper-case hex digits", "\\x4a\\x4A", kWpaRecordOk, "JJ"},
      {"high byte", "caf\\xc3\\xa9", kWpaRecordOk, "caf\xc3\xa9"},
      {"backslash", "a\\\\b", kWpaRecordOk, "a\\b"},
      {"backslash before x stays", "\\\\x41", kWpaRecordOk, "\\x41"},
      {"quote", "say \\\"hi\\\"", kWpaRecordOk, "say \"hi\""},
      {"control escapes", "\\n\\r\\t\\e", kWpaRecordOk, "\n\r\t\x1b"},
      {"unknown escape kept", "a\\qb", kWpaRecordOk, "a\\qb"},
      {"bad hex kept", "\\xZ1", kWpaRecordOk, "\\xZ1"},
      {"cut short at the end", "ab\\", kWpaRecordOk, "ab"},
      {"hex cut short", "ab\\x4", kWpaRecordOk, "ab"},
      {"zero byte refused", "ab\\x00cd", kWpaRecordZeroByte, ""},
      {"empty", "", kWpaRecordOk, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    char field[128] = {0};
    memcpy(field, c.in.data(), c.in.size());
    EXPECT_EQ(DecodeWpaSsid(field, sizeof field), c.result);
    // The text is compared only when decoding succeeded; for a refused SSID the result code alone
    // counts.
    if (c.result == kWpaRecordOk) {
      EXPECT_EQ(std::string(field), c.out);
    }
  }
}

// The field has no NUL at all and ends within an escape. The unfinished \x is dropped, and the six
// letters before it remain with a NUL after them.
TEST(WpaRecordsTest, SsidWithoutNulIsReadWithinItsField) {
  char field[8];
  memset(field, 'a', sizeof field);
  field[6] = '\\';
  field[7] = 'x';  // would run past the field
  EXPECT_EQ(DecodeWpaSsid(field, sizeof field), kWpaRecordOk);
  EXPECT_EQ(std::string(field), "aaaaaa");
}

TEST(WpaRecordsTest, StatusReportIsBoundedByWhatArrived) {
  WpaStatus s;
  std::string full = StatusBytes(2, "reason", "\\x41P");
  EXPECT_EQ(ReadWpaStatus(nullptr, 0, &s), kWpaRecordShort);
  // One byte less than 4 + 64 + 128 = 196 is already too short, while extra bytes after the
  // record, as below, are ignored.
  EXPECT_EQ(ReadWpaStatus(full.data(), 195, &s), kWpaRecordShort);
  EXPECT_EQ(ReadWpaStatus(full.data(), 4, &s), kWpaRecordShort);
  ASSERT_EQ(ReadWpaStatus(full.data(), 196, &s), kWpaRecordOk);
  EXPECT_EQ(s.nStatus, 2);
  EXPECT_STREQ(s.szReason, "reason");
  EXPECT_STREQ(s.szSsid, "AP");

  std::string longer = full + "trailing";
  EXPECT_EQ(ReadWpaStatus(longer.data(), static_cast<int>(longer.size()), &s), kWpaRecordOk);
  EXPECT_STREQ(s.szSsid, "AP");

  // 32 escaped bytes, the longest SSID, fill the field without a NUL.
  std::string escaped;
  // Each escape takes four characters, so 32 of them fill all 128 bytes. Decoded they need 32, and
  // the other 96 have to be zero.
  for (int i = 0; i < 32; ++i) escaped += "\\xc3";
  std::string full_field = StatusBytes(2, "", escaped);
  ASSERT_EQ(ReadWpaStatus(full_field.data(), 196, &s), kWpaRecordOk);
  EXPECT_EQ(std::string(s.szSsid), std::string(32, '\xc3'));
  EXPECT_EQ(Bytes(s.szSsid + 32, 96), std::string(96, '\0'));

  // Texts that fill their fields are cut within them.
  std::string unterminated = StatusBytes(3, std::string(64, 'r'), std::string(128, 's'));
  ASSERT_EQ(ReadWpaStatus(unterminated.data(), 196, &s), kWpaRecordOk);
  EXPECT_EQ(std::string(s.szReason), std::string(63, 'r'));
  EXPECT_EQ(std::string(s.szSsid), std::string(127, 's'));
}

// The length ends at the first NUL or at the number of bytes received, whichever comes first.
// Null, zero and negative lengths give 0; with all five bytes the NUL at index 3 gives 3 and the
// "d" is ignored.
TEST(WpaRecordsTest, ScanTextLength) {
  const char text[] = {'a', 'b', 'c', '\0', 'd'};
  EXPECT_EQ(ScanTextLength(nullptr, 10), 0u);
  EXPECT_EQ(ScanTextLength(text, 0), 0u);
  EXPECT_EQ(ScanTextLength(text, -5), 0u);
  EXPECT_EQ(ScanTextLength(text, 2), 2u) << "no NUL in what arrived";
  EXPECT_EQ(ScanTextLength(text, 5), 3u);
}

}  // namespace
