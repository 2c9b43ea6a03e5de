#include "vzlib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_root.h"

TEST(VzSystem, ReturnsTheExitStatusAndJournalsTheLine) {
  TempRoot root;
  EXPECT_EQ(vz_system_ex("true", 5, 2), 0);
  EXPECT_EQ(vz_system_ex("exit 3", 5, 0), 3);
  EXPECT_EQ(vz_system_100ms_ex("echo up > /tmp/state", 50, 0), 0);
  EXPECT_EQ(root.Read("/tmp/state"), "up\n");
  EXPECT_EQ(root.Lines("/var/log/commands"),
            (std::vector<std::string>{"true", "exit 3", "echo up > /tmp/state"}));
  EXPECT_EQ(vz_system_ex(nullptr, 5, 0), -1);
}

TEST(VzSystem, TimeoutKillsAndRetries) {
  TempRoot root;
  // Units of 100 ms: killed after 200 ms, then tried once more.
  EXPECT_EQ(vz_system_100ms_ex("echo x >> /tmp/attempts; sleep 5", 2, 1), -1);
  EXPECT_EQ(root.Lines("/tmp/attempts").size(), 2u);
  // Units of seconds; a status, even a failing one, is not retried.
  EXPECT_EQ(vz_system_ex("echo y >> /tmp/once; sleep 3", 1, 0), -1);
  EXPECT_EQ(vz_system_ex("echo z >> /tmp/status; exit 1", 1, 3), 1);
  EXPECT_EQ(root.Lines("/tmp/once").size(), 1u);
  EXPECT_EQ(root.Lines("/tmp/status").size(), 1u);
}

TEST(VzSystem, TrailingAmpersandLeavesTheProgramRunning) {
  TempRoot root;
  EXPECT_EQ(vz_system_ex("(sleep 0.3; touch /tmp/done) &", 5, 0), 0);
  EXPECT_FALSE(vz_file_exists("/tmp/done"));
  EXPECT_TRUE(WaitFor([] { return vz_file_exists("/tmp/done") != 0; }));
}
