#include "vzlib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A buffer whose bytes from `size` on must stay as they were.
struct Guarded {
  char buf[32];
  char before[32];
  explicit Guarded(const char *init) {
    memset(buf, '#', sizeof buf);
    snprintf(buf, sizeof buf, "%s", init);
    memcpy(before, buf, sizeof buf);
  }
  bool GuardIntact(int size) const {
    size_t from = static_cast<size_t>(size);
    return memcmp(buf + from, before + from, sizeof buf - from) == 0;
  }
};

}  // namespace

TEST(VzString, StrcpySBoundsAndTerminates) {
  struct Case {
    const char *src;
    int size;
    int result;
    const char *dst;
  } cases[] = {
      {"abc", 8, 0, "abc"},
      {"abcdefg", 8, 0, "abcdefg"},   // exactly fills with its NUL
      {"abcdefgh", 8, 1, "abcdefg"},  // one too long: cut
      {"", 8, 0, ""},
      {"abc", 1, 1, ""},  // room for the NUL only
      {nullptr, 8, -1, ""},
  };
  for (const Case &c : cases) {
    Guarded g("old");
    EXPECT_EQ(vz_strcpy_s(g.buf, c.size, c.src), c.result) << (c.src ? c.src : "null");
    EXPECT_STREQ(g.buf, c.dst);
    EXPECT_TRUE(g.GuardIntact(c.size));
  }
  EXPECT_EQ(vz_strcpy_s(nullptr, 8, "x"), -1);
  Guarded g("keep");
  EXPECT_EQ(vz_strcpy_s(g.buf, 0, "x"), -1);
  EXPECT_STREQ(g.buf, "keep");
}

TEST(VzString, StrcatSAppendsWithinSize) {
  struct Case {
    const char *dst;
    const char *src;
    int size;
    int result;
    const char *out;
  } cases[] = {
      {"br0", ".20", 16, 0, "br0.20"},
      {"abc", "defg", 8, 0, "abcdefg"},
      {"abc", "defgh", 8, 1, "abcdefg"},
      {"abcdefg", "x", 8, 1, "abcdefg"},  // already full
      {"", "abc", 4, 0, "abc"},
      {"ab", "", 4, 0, "ab"},
      {"ab", nullptr, 4, -1, "ab"},
  };
  for (const Case &c : cases) {
    Guarded g(c.dst);
    EXPECT_EQ(vz_strcat_s(g.buf, c.size, c.src), c.result) << c.dst;
    EXPECT_STREQ(g.buf, c.out);
    EXPECT_TRUE(g.GuardIntact(c.size));
  }
}

TEST(VzString, StrcatSCutsADestinationWithoutTerminator) {
  char buf[12];
  memset(buf, 'z', sizeof buf);
  EXPECT_EQ(vz_strcat_s(buf, 8, "abc"), 1);
  EXPECT_EQ(std::string(buf), "zzzzzzz");
  EXPECT_EQ(buf[8], 'z');  // nothing written past size
}

TEST(VzString, TrimAndIsEmpty) {
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      {"  10.0.0.1 \r\n", "10.0.0.1"}, {"\tab c\t", "ab c"}, {"abc", "abc"},
      {"   ", ""},                     {"", ""},             {"\n x", "x"},
  };
  for (const Case &c : cases) {
    char buf[32];
    snprintf(buf, sizeof buf, "%s", c.in);
    EXPECT_EQ(vz_strtrim(buf), buf);
    EXPECT_STREQ(buf, c.out) << "[" << c.in << "]";
  }
  EXPECT_EQ(vz_strtrim(nullptr), nullptr);

  EXPECT_EQ(vz_str_isempty(nullptr), 1);
  EXPECT_EQ(vz_str_isempty(""), 1);
  EXPECT_EQ(vz_str_isempty(" "), 0);
  EXPECT_EQ(vz_str_isempty("0"), 0);
}

TEST(VzString, AtoiReadsLikeAtoiAndSaturates) {
  struct Case {
    const char *in;
    int out;
  } cases[] = {{"5", 5},   {" -1", -1},         {"7x", 7},          {"abc", 0},
               {"", 0},    {nullptr, 0},        {"99999999999", 2147483647},
               {"-99999999999", -2147483647 - 1}};
  for (const Case &c : cases) EXPECT_EQ(vz_atoi(c.in), c.out) << (c.in ? c.in : "null");
}
