// The channel's allocation failing: both reports, -1, and a later start tries again.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "temp_root.h"
#include "vzlog.h"

namespace {
// Counts down the nothrow allocations still allowed; -1: no limit.
std::atomic<int> g_allowedNothrowNews{-1};
}  // namespace

void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  int left = g_allowedNothrowNews.load();
  if (left == 0) return nullptr;
  if (left > 0) g_allowedNothrowNews.store(left - 1);
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

namespace {

TEST(MacChannelMemory, FailedAllocationIsReportedAndALaterStartTriesAgain) {
  TempRoot root;
  ASSERT_EQ(vz_log_init("n", 7), 0);
  for (int allowed : {0, 1}) {  // the state record, then the operation table
    g_allowedNothrowNews.store(allowed);
    EXPECT_EQ(vz_log_mac_protoco_init(MAC_LOG_ETHERTYPE, "02:11:22:33:44:55", "nosuch0"), -1);
    g_allowedNothrowNews.store(-1);
  }
  std::vector<std::string> lines = root.Lines("/var/log/messages");
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < lines.size(); i++) {
    const char *expected = i % 2 == 0 ? "mac protocol mem failed!" : "mac protocol create failed";
    EXPECT_EQ(lines[i].rfind("3 n pid", 0), 0u) << lines[i];
    EXPECT_EQ(lines[i].substr(lines[i].size() - strlen(expected)), expected);
  }
  vz_log_deinit();
}

}  // namespace
