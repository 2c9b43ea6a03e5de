// The version file's INI reader and the environment table from the dump.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "boot_env.h"
#include "ini_reader.h"
#include "upgrader_device.h"

namespace {

struct IniCase {
  const char *name;
  const char *text;
  const char *key;
  int found;
  const char *value;
};

class IniTest : public ::testing::TestWithParam<IniCase> {
 protected:
  UpgraderDevice device_;
};

TEST_P(IniTest, FindsTheKeyOfTheVersionSection) {
  const IniCase &c = GetParam();
  device_.SetVersionFile(c.text);
  char value[100];
  strcpy(value, "untouched");
  EXPECT_EQ(c.found, ini_get_value("Version", c.key, value, sizeof value, nullptr, "/app/version.conf"));
  EXPECT_STREQ(c.found ? c.value : "untouched", value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IniTest,
    ::testing::Values(
        IniCase{"plain", "[Version]\nRomVersion=1.0.0.5\n", "RomVersion", 1, "1.0.0.5"},
        IniCase{"blanks_trimmed", "[Version]\n RomVersion = 1.0.0.5 \t\n", "RomVersion", 1, "1.0.0.5"},
        IniCase{"crlf", "[Version]\r\nA=1\r\nRomVersion=2.0.0.1\r\n", "RomVersion", 1, "2.0.0.1"},
        IniCase{"blank_section_name", "[ Version ]\nRomVersion=3\n", "RomVersion", 1, "3"},
        IniCase{"indented_header", "  [Version]\nRomVersion=3\n", "RomVersion", 0, ""},
        IniCase{"comment", "[Version]\n;RomVersion=1\n", "RomVersion", 0, ""},
        IniCase{"line_starting_with_equals", "[Version]\n=RomVersion\n", "RomVersion", 0, ""},
        IniCase{"other_section", "[Other]\nRomVersion=1\n[Version]\nMtd2Version=2\n", "RomVersion", 0, ""},
        IniCase{"later_section_of_same_name", "[Version]\nA=1\n[X]\nRomVersion=9\n[Version]\nRomVersion=4\n",
                "RomVersion", 1, "4"},
        IniCase{"case_sensitive_key", "[Version]\nromversion=1\n", "RomVersion", 0, ""},
        IniCase{"first_equals_splits", "[Version]\nRomVersion=a=b\n", "RomVersion", 1, "a=b"},
        IniCase{"ff_ends_text", "[Version]\nA=1\xff\nRomVersion=1\n", "RomVersion", 0, ""},
        IniCase{"empty_value", "[Version]\nRomVersion=\n", "RomVersion", 1, ""},
        IniCase{"no_newline_at_end", "[Version]\nRomVersion=7.7.7.7", "RomVersion", 1, "7.7.7.7"},
        IniCase{"empty_file", "", "RomVersion", 0, ""}),
    [](const ::testing::TestParamInfo<IniCase> &info) { return std::string(info.param.name); });

TEST(IniReaderTest, LongValueIsCutBeforeTrimmingAndDefaultsApplyWhenMissing) {
  UpgraderDevice device;
  device.SetVersionFile("[Version]\nK=" + std::string(98, 'x') + "  yz\n");
  char value[100];
  EXPECT_EQ(1, ini_get_value("Version", "K", value, sizeof value, nullptr, "/app/version.conf"));
  EXPECT_EQ(std::string(98, 'x'), value) << "99 characters kept, then the blank trimmed";
  EXPECT_EQ(0, ini_get_value("Version", "Missing", value, sizeof value, "dflt", "/app/version.conf"));
  EXPECT_STREQ("dflt", value);
  EXPECT_EQ(0, ini_get_value("Version", "K", value, sizeof value, "none", "/app/absent.conf"));
  EXPECT_STREQ("none", value);
  EXPECT_EQ(0, ini_get_value(nullptr, "K", value, sizeof value, "x", "/app/version.conf"));
  EXPECT_STREQ("none", value) << "a null argument touches nothing";
}

TEST(IniReaderTest, ReadsAtMostTheFileBufferLength) {
  UpgraderDevice device;
  std::string text = "[Version]\n" + std::string(INI_FILE_MAX - 14, ';') + "\nK=123456";
  device.SetVersionFile(text);
  char value[100];
  EXPECT_EQ(1, ini_get_value("Version", "K", value, sizeof value, nullptr, "/app/version.conf"));
  EXPECT_STREQ("1", value) << "text after byte 0x28001 is not read";
}

class LoadEnvTest : public ::testing::Test {
 protected:
  void SetUp() override { memset(table_, 0, sizeof table_); }
  const env_item *Row(const char *name) {
    int index = -1;
    return find_env(table_, name, &index) == 0 ? &table_[index] : nullptr;
  }
  UpgraderDevice device_;
  env_item table_[ENV_TABLE_ROWS];
};

TEST_F(LoadEnvTest, TakesAcceptedDumpLinesAndVersionRows) {
  device_.SetEnvDump(
      "mtd2 0x200000,0x400000\n"
      "mtd3 600000,a00000\n"
      "MID_VERSION  1.2\n"
      "SW_OEM\tacme\n"
      "MTD2 0,1\n"
      "unknown 1\n"
      "novalue\n"
      "\n"
      "Mtd2Version 9.9.9.9\n"
      "mtd4 \n"
      "mtd5 0x10\n"
      "SW_protect last-without-newline");
  device_.SetVersionFile("[Version]\nRomVersion=1.0.0.5\nMtd2Version=1.0.0.2\nMtd13Version=4.0.0.0\n");
  ASSERT_EQ(0, load_env(table_));
  ASSERT_NE(nullptr, Row("mtd2"));
  EXPECT_EQ(0x200000u, Row("mtd2")->start_addr);
  EXPECT_EQ(0x400000u, Row("mtd2")->end_addr);
  EXPECT_EQ(0xa00000u, Row("mtd3")->end_addr);
  EXPECT_STREQ(" 1.2", Row("MID_VERSION")->value) << "the second blank stays in the value";
  EXPECT_STREQ("acme", Row("SW_OEM")->value);
  EXPECT_EQ(nullptr, Row("MTD2"));
  EXPECT_EQ(nullptr, Row("unknown"));
  EXPECT_EQ(nullptr, Row("mtd4")) << "nothing to convert";
  ASSERT_NE(nullptr, Row("mtd5")) << "one number is still a row";
  EXPECT_EQ(0x10u, Row("mtd5")->start_addr);
  EXPECT_EQ(nullptr, Row("SW_protect")) << "a last line without line feed is dropped";
  EXPECT_STREQ("9.9.9.9", Row("Mtd2Version")->value) << "the dump's row comes first";
  EXPECT_STREQ("1.0.0.5", Row("RomVersion")->value);
  EXPECT_STREQ("4.0.0.0", Row("Mtd13Version")->value);
  EXPECT_EQ(2, device_.Count("invalid env\n")) << "the empty line and novalue: " << device_.Log();
  EXPECT_EQ(1, device_.Count("pvar:MTD2 pval:0,1\n"));
  EXPECT_EQ(1, device_.Count("pvar:unknown pval:1\n")) << "logged, then dropped";
  int index = -1;
  EXPECT_EQ(-1, find_env(table_, "mtd9", &index));
}

TEST_F(LoadEnvTest, RefusesNamesAndValuesThatDoNotFitTheirFields) {
  device_.SetEnvDump(std::string(50, 'm') + " 1\n" + "mtd2 " + std::string(100, '1') + "\n" + "mtd3 " +
                     std::string(99, ' ') + "\n" + "mtd6 " + std::string(300, '2') + "\n");
  ASSERT_EQ(0, load_env(table_));
  EXPECT_EQ(1, device_.Count("env name too long\n"));
  EXPECT_EQ(2, device_.Count("env value too long\n")) << device_.Log();
  EXPECT_EQ(nullptr, Row("mtd2"));
  EXPECT_EQ(nullptr, Row("mtd3")) << "all blank";
  EXPECT_EQ(nullptr, Row("mtd6"));
}

TEST_F(LoadEnvTest, FiftyAcceptedLinesOverflowAtTheEnd) {
  std::string dump;
  for (int i = 0; i < 50; i++) dump += "SW_OEM " + std::to_string(i) + "\n";
  device_.SetEnvDump(dump);
  EXPECT_EQ(-88, load_env(table_));
  EXPECT_EQ(1, device_.Count("env data too many\n"));
}

TEST_F(LoadEnvTest, VersionRowWithoutRoomOverflows) {
  std::string dump;
  for (int i = 0; i < 49; i++) dump += "SW_OEM " + std::to_string(i) + "\n";
  device_.SetEnvDump(dump);
  device_.SetVersionFile("[Version]\nMtd1Version=1\n");
  EXPECT_EQ(0, load_env(table_)) << "49 dump rows leave one for the version file";
  memset(table_, 0, sizeof table_);
  device_.SetVersionFile("[Version]\nRomVersion=1\nMtd1Version=1\n");
  EXPECT_EQ(-88, load_env(table_));
}

TEST_F(LoadEnvTest, DumpCommandFailureAndMissingCopy) {
  device_.root().ScriptCommand("/tmp/bin/cat *", 1);
  EXPECT_EQ(-1, load_env(table_));
  UpgraderDevice other;
  other.root().ScriptCommand("/tmp/bin/cat *", 0);
  other.Remove("/tmp/rockslide_env_file");
  EXPECT_EQ(-88, load_env(table_)) << "the command ran but left no copy";
  std::string commands = other.Read("/var/log/commands");
  EXPECT_NE(std::string::npos, commands.find("/tmp/bin/cat /tmp/env.conf > /tmp/rockslide_env_file"));
}

TEST_F(LoadEnvTest, EmptyDumpIsCopiedFiveTimesThenUsed) {
  device_.SetVersionFile("[Version]\nRomVersion=1.0.0.5\n");
  EXPECT_EQ(0, load_env(table_));
  EXPECT_EQ(5, device_.Count("shellcmd:/tmp/bin/cat /tmp/env.conf > /tmp/rockslide_env_file\n"));
  EXPECT_STREQ("RomVersion", table_[0].name);
}

}  // namespace
