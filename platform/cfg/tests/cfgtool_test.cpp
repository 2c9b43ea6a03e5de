// cfgtool run as a real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cfg.h"
#include "forked_children.h"
#include "temp_root.h"

namespace {

ToolResult Tool(const std::vector<std::string> &args) {
  std::vector<std::string> command;
  std::string launch = CFGTOOL_COMMAND;
  for (size_t pos = 0, bar; pos <= launch.size(); pos = bar + 1) {
    bar = launch.find('|', pos);
    if (bar == std::string::npos) bar = launch.size();
    command.push_back(launch.substr(pos, bar - pos));
  }
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram(command);
}

}  // namespace

TEST(Cfgtool, SetGetSaveEndToEnd) {
  TempRoot root;
  ToolResult r = Tool({"set", "9", "45", "hello world"});
  ASSERT_EQ(r.status, 0);
  char buf[64];
  cfg_get_string(CONFIG_SECTION_SYSTEM, 45, buf, sizeof buf, "");
  EXPECT_STREQ(buf, "hello world");

  ASSERT_EQ(cfg_set_string(CONFIG_SECTION_SYSTEM, 46, "two\nlines"), 0);
  r = Tool({"get", "9", "46"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "two\nlines\n");

  r = Tool({"get", "9", "47"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");

  EXPECT_FALSE(std::filesystem::exists(root.Host("/config/etc/9.conf")));
  EXPECT_EQ(Tool({"save", "9"}).status, 0);
  std::filesystem::remove_all(root.Host("/tmp"));
  r = Tool({"get", "9", "45"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "hello world\n");
}

TEST(Cfgtool, BadArgumentsShowUsage) {
  TempRoot root;
  const std::vector<std::string> cases[] = {
      {},
      {"get"},
      {"get", "9"},
      {"get", "x", "1"},
      {"get", "9", "1", "2"},
      {"set", "9", "1"},
      {"frob", "1", "2"},
      {"get", "-1", "2"},
      {"save", "1", "2"},
      {"get", "9", "1x"},
      {"save", " 9"},
  };
  for (const auto &args : cases) {
    ToolResult r = Tool(args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "(none)" : args[0]) << " " << args.size();
    EXPECT_EQ(r.out, "");
  }
}
