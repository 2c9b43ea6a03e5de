// INI files written by the store.
#include <gtest/gtest.h>

#include <string>

#include "cfg.h"
#include "ini_file.h"
#include "temp_root.h"

TEST(CfgIni, SetValueKeepsEverythingElse) {
  struct Case {
    const char *name, *before, *section, *key, *value, *after;
  } cases[] = {
      {"new file", "", "DHCP", "url", "x", "[DHCP]\nurl=x\n"},
      {"replace", "[DHCP]\nurl=old\nopt=1\n", "DHCP", "url", "new", "[DHCP]\nurl=new\nopt=1\n"},
      {"replace spaced", "[DHCP]\n url = old\n", "DHCP", "url", "new", "[DHCP]\nurl=new\n"},
      {"add after last entry", "[DHCP]\na=1\n\n[Other]\nb=2\n", "DHCP", "c", "3",
       "[DHCP]\na=1\nc=3\n\n[Other]\nb=2\n"},
      {"same key other section", "[Other]\nurl=keep\n", "DHCP", "url", "x",
       "[Other]\nurl=keep\n\n[DHCP]\nurl=x\n"},
      {"section later in file", "[A]\nk=1\n[DHCP]\nk=2\n", "DHCP", "k", "9",
       "[A]\nk=1\n[DHCP]\nk=9\n"},
      {"empty section", "[DHCP]\n[B]\n", "DHCP", "k", "v", "[DHCP]\nk=v\n[B]\n"},
      {"no final newline", "[A]\nk=1", "A", "j", "2", "[A]\nk=1\nj=2\n"},
      {"value with =", "", "S", "k", "a=b", "[S]\nk=a=b\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(cfg::SetIniValue(c.before, c.section, c.key, c.value), c.after) << c.name;
  }
}

TEST(CfgIni, WritesTheFileUnderTheRoot) {
  TempRoot root;
  ASSERT_EQ(cfg_write_ini_file("DHCP", "option66", "tftp://10.0.0.1", "/tmp/provagent_url"), 0);
  ASSERT_EQ(cfg_write_ini_file("DHCP", "option43", "http://prov/x?a=1", "/tmp/provagent_url"), 0);
  ASSERT_EQ(cfg_write_ini_file("DHCP", "option66", "", "/tmp/provagent_url"), 0);
  EXPECT_EQ(root.Read("/tmp/provagent_url"), "[DHCP]\noption66=\noption43=http://prov/x?a=1\n");
  ASSERT_EQ(cfg_write_ini_file("Net", "mode", "1", "/var/new/dir/net.ini"), 0);
  EXPECT_EQ(root.Read("/var/new/dir/net.ini"), "[Net]\nmode=1\n");
}

// A text that would add lines or sections of its own is refused.
TEST(CfgIni, RefusesTextsThatBreakTheFormat) {
  TempRoot root;
  root.Write("/tmp/provagent_url", "[DHCP]\nurl=a\n");
  struct Case {
    const char *section, *key, *value, *path;
  } cases[] = {
      {"DHCP", "url", "x\n[Evil]\nk=v", "/tmp/provagent_url"},
      {"DHCP", "url", "x\r", "/tmp/provagent_url"},
      {"DHCP", "u=rl", "x", "/tmp/provagent_url"},
      {"DH]CP", "url", "x", "/tmp/provagent_url"},
      {"", "url", "x", "/tmp/provagent_url"},
      {"DHCP", "", "x", "/tmp/provagent_url"},
      {nullptr, "url", "x", "/tmp/provagent_url"},
      {"DHCP", nullptr, "x", "/tmp/provagent_url"},
      {"DHCP", "url", nullptr, "/tmp/provagent_url"},
      {"DHCP", "url", "x", nullptr},
      {"DHCP", "url", "x", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(cfg_write_ini_file(c.section, c.key, c.value, c.path), -1)
        << (c.section ? c.section : "null") << " " << (c.key ? c.key : "null");
  }
  EXPECT_EQ(root.Read("/tmp/provagent_url"), "[DHCP]\nurl=a\n");
}
