// Values in one process: ints, strings, defaults, bounded copies, file form.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "cfg.h"
#include "forked_children.h"
#include "temp_root.h"

extern "C" int cfg_c_header_check(void);

TEST(CfgValues, IntsRoundTripAndFallBackToDefault) {
  TempRoot root;
  EXPECT_EQ(cfg_init(0), 0);
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_SYSTEM, 45, 6), 6);
  for (int v : {0, 7, -1, INT_MAX, INT_MIN}) {
    ASSERT_EQ(cfg_set_int(CONFIG_SECTION_SYSTEM, 45, v), 0);
    EXPECT_EQ(cfg_get_int(CONFIG_SECTION_SYSTEM, 45, 6), v);
  }
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_SYSTEM, 46, -3), -3);
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_NETWORK, 45, 11), 11);  // sections stay apart
  cfg_finit();
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_SYSTEM, 45, 6), INT_MIN);  // still usable
}

TEST(CfgValues, IntReadOfTextTakesOnlyAWholeDecimal) {
  TempRoot root;
  struct Case {
    const char *text;
    int want;
  } cases[] = {
      {"42", 42},
      {"-7", -7},
      {"+3", 3},
      {" 5", 5},
      {"", 99},
      {"abc", 99},
      {"12abc", 99},
      {"12 ", 99},
      {"0x10", 99},
      {"1.5", 99},
      {"2147483647", INT_MAX},
      {"2147483648", 99},
      {"-2147483649", 99},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(cfg_set_string(CONFIG_SECTION_NETWORK, 3, c.text), 0);
    EXPECT_EQ(cfg_get_int(CONFIG_SECTION_NETWORK, 3, 99), c.want) << "'" << c.text << "'";
  }
}

TEST(CfgValues, StringsAndDefaults) {
  TempRoot root;
  char buf[64];
  EXPECT_EQ(cfg_get_string(CONFIG_SECTION_SYSTEM, 13, buf, sizeof buf, "none"), -1);
  EXPECT_STREQ(buf, "none");
  EXPECT_EQ(cfg_get_string(CONFIG_SECTION_SYSTEM, 13, buf, sizeof buf, nullptr), -1);
  EXPECT_STREQ(buf, "");
  ASSERT_EQ(cfg_set_string(CONFIG_SECTION_SYSTEM, 13, "Europe/Berlin"), 0);
  EXPECT_EQ(cfg_get_string(CONFIG_SECTION_SYSTEM, 13, buf, sizeof buf, "none"), 0);
  EXPECT_STREQ(buf, "Europe/Berlin");
  ASSERT_EQ(cfg_set_string(CONFIG_SECTION_SYSTEM, 13, ""), 0);  // empty is a value
  EXPECT_EQ(cfg_get_string(CONFIG_SECTION_SYSTEM, 13, buf, sizeof buf, "none"), 0);
  EXPECT_STREQ(buf, "");
  ASSERT_EQ(cfg_set_int(CONFIG_SECTION_SYSTEM, 14, -12), 0);
  cfg_get_string(CONFIG_SECTION_SYSTEM, 14, buf, sizeof buf, "");
  EXPECT_STREQ(buf, "-12");
}

TEST(CfgValues, CopiesStayInsideTheBuffer) {
  TempRoot root;
  struct Case {
    const char *stored;
    int size;
    const char *want;
  } cases[] = {
      {"hello world!", 12, "hello world"},  // one too long: cut
      {"hello world", 12, "hello world"},   // exact fit with its NUL
      {"192.168.100.200", 16, "192.168.100.200"},
      {"abc", 1, ""},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(cfg_set_string(CONFIG_SECTION_NETWORK, 9, c.stored), 0);
    char buf[80];
    memset(buf, 'Z', sizeof buf);
    cfg_get_string(CONFIG_SECTION_NETWORK, 9, buf, c.size, "");
    EXPECT_STREQ(buf, c.want) << c.stored << " in " << c.size;
    for (size_t i = static_cast<size_t>(c.size); i < sizeof buf; i++) ASSERT_EQ(buf[i], 'Z') << i;
  }
  char small[4];
  memset(small, 'Z', sizeof small);
  cfg_get_string(CONFIG_SECTION_NETWORK, 77, small, 3, "default");
  EXPECT_STREQ(small, "de");
  EXPECT_EQ(small[3], 'Z');
}

TEST(CfgValues, BadArgumentsAreRefused) {
  TempRoot root;
  char buf[8] = "x";
  EXPECT_EQ(cfg_set_int(-1, 1, 1), -1);
  EXPECT_EQ(cfg_set_int(1, -1, 1), -1);
  EXPECT_EQ(cfg_set_string(1, 1, nullptr), -1);
  EXPECT_EQ(cfg_get_int(-1, 1, 5), 5);
  EXPECT_EQ(cfg_get_string(1, 1, nullptr, 8, "d"), -1);
  EXPECT_EQ(cfg_get_string(1, 1, buf, 0, "d"), -1);
  EXPECT_STREQ(buf, "x");
  EXPECT_EQ(cfg_save(-1), -1);
  EXPECT_EQ(cfg_get_net_interface(nullptr, 8), -1);
}

// Another process writes, so this one reads the values back from the file.
TEST(CfgValues, AnyTextRoundTripsThroughTheFile) {
  TempRoot root;
  const char *texts[] = {
      "a\nb",       "tab\there", "back\\slash",    "k=v=w",    "\\n is not a newline",
      "trailing\\", "\r\n",      "#not a comment", " spaces ", "Z\xc3\xbcrich",
      "\\\\t"};
  const int n = static_cast<int>(sizeof texts / sizeof texts[0]);
  char buf[64];
  cfg_get_string(CONFIG_SECTION_SIP, 0, buf, sizeof buf, "");  // cache the empty section
  ASSERT_EQ(RunChild([&] {
              for (int i = 0; i < n; i++) {
                if (cfg_set_string(CONFIG_SECTION_SIP, i, texts[i]) != 0) return 1;
              }
              return 0;
            }),
            0);
  for (int i = 0; i < n; i++) {
    cfg_get_string(CONFIG_SECTION_SIP, i, buf, sizeof buf, "?");
    EXPECT_STREQ(buf, texts[i]) << i;
  }
}

TEST(CfgValues, FileHoldsOneEscapedLinePerKeyAndSkipsForeignLines) {
  TempRoot root;
  ASSERT_EQ(cfg_set_string(CONFIG_SECTION_NETWORK, 9, "a=b\nc\\"), 0);
  ASSERT_EQ(cfg_set_int(CONFIG_SECTION_NETWORK, 0, 1), 0);
  EXPECT_EQ(root.Read("/tmp/cfg/5"), "0=1\n9=a=b\\nc\\\\\n");

  root.Write("/tmp/cfg/4", "# note\ngarbage\nx=1\n-2=neg\n7=ok\n\n8=last");
  char buf[16];
  cfg_get_string(CONFIG_SECTION_PROVISIONING, 7, buf, sizeof buf, "");
  EXPECT_STREQ(buf, "ok");
  cfg_get_string(CONFIG_SECTION_PROVISIONING, 8, buf, sizeof buf, "");
  EXPECT_STREQ(buf, "last");
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_PROVISIONING, 2, -9), -9);
}

TEST(CfgValues, NetInterfaceDefaultsToEth0) {
  TempRoot root;
  char buf[64];
  ASSERT_EQ(cfg_get_net_interface(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "eth0");
  ASSERT_EQ(cfg_set_string(CONFIG_SECTION_NETWORK, 100, "br0"), 0);
  cfg_get_net_interface(buf, sizeof buf);
  EXPECT_STREQ(buf, "br0");
  char small[3];
  cfg_get_net_interface(small, sizeof small);
  EXPECT_STREQ(small, "br");
}

TEST(CfgValues, HeaderServesC) { EXPECT_EQ(cfg_c_header_check(), 196); }
