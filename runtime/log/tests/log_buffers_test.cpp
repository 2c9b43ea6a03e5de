#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "log_buffers.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

std::string Prefix(const std::string &name, int level) {
  return name + " pid" + std::to_string(getpid()) + ",tid" +
         std::to_string(static_cast<int>(syscall(SYS_gettid))) + ",l" + std::to_string(level) +
         ": ";
}

struct Nested {
  std::string text;
  bool outer_buffers_kept = false;
};

// Logs while this thread holds the buffers, as an output that logs does,
// and checks that the line it is making was left alone.
void LogWhileHeld(LogLineBuffers *buf, void *ctx) {
  Nested *nested = static_cast<Nested *>(ctx);
  const std::string mark(VZ_LOG_LINE_SIZE - 1, 'm');
  memcpy(buf->szPrefixed, mark.c_str(), mark.size() + 1);
  vz_log_info("%s", nested->text.c_str());
  nested->outer_buffers_kept = mark == buf->szPrefixed;
}

class LogBuffersTest : public ::testing::Test {
 protected:
  void SetUp() override { vz_log_deinit(); }
  void TearDown() override { vz_log_deinit(); }

  TempRoot root_;
};

TEST_F(LogBuffersTest, LineLoggedWhileTheBuffersAreHeldComesOutWhole) {
  ASSERT_EQ(vz_log_init("nested", 7), 0);
  const std::string prefix = Prefix("nested", 6);
  // The longest line there is: everything up to the cut at 4095.
  Nested nested{std::string(VZ_LOG_LINE_SIZE - 1 - prefix.size(), 'n')};
  with_log_buffers(LogWhileHeld, &nested);
  vz_log_info("after");

  std::vector<std::string> lines = root_.Lines("/var/log/messages");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "6 " + prefix + nested.text);
  EXPECT_EQ(lines[1], "6 " + prefix + "after");
  EXPECT_TRUE(nested.outer_buffers_kept);
}

}  // namespace
