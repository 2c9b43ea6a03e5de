// The virtual wall clock of host builds under a private device root.
#include "clock.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "netns_lab.h"
#include "temp_root.h"

namespace {

// Widened before the multiplication, so a 32-bit time_t cannot overflow.
long long Micros(const timeval &t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; }

TEST(ClockTest, SetMovesOnlyTheVirtualClockAndJournalsEachSetting) {
  TempRoot root;
  timeval host_before;
  ASSERT_EQ(gettimeofday(&host_before, nullptr), 0);

  timeval target = {1719792000, 250000};  // 2024-07-01 00:00:00.25
  ASSERT_EQ(clock_wall_set(&target), 0);
  timeval now;
  ASSERT_EQ(clock_wall_get(&now), 0);
  // The clock runs on between set and get, so the reading may lie past the target but not before
  // it; two seconds allow for a slow machine.
  EXPECT_GE(Micros(now), Micros(target));
  EXPECT_LT(Micros(now), Micros(target) + 2000000);

  timeval host_after;
  ASSERT_EQ(gettimeofday(&host_after, nullptr), 0);
  EXPECT_LT(Micros(host_after) - Micros(host_before), 2000000) << "host clock moved";

  // Earlier than the first target, so the clock has to go backwards. The new offset is taken from
  // the host's time, not added to the old one.
  timeval second = {946684800, 0};
  ASSERT_EQ(clock_wall_set(&second), 0);
  ASSERT_EQ(clock_wall_get(&now), 0);
  EXPECT_LT(Micros(now) - Micros(second), 2000000);
  // The journal keeps both settings, in order, as the values given and not as offsets.
  EXPECT_EQ(root.Read("/var/log/clock"), "1719792000 250000\n946684800 0\n");
}

TEST(ClockTest, NeverSetClockReadsTheHostClock) {
  // A new root has no offset file, which reads as an offset of 0.
  TempRoot root;
  timeval host, now;
  ASSERT_EQ(gettimeofday(&host, nullptr), 0);
  ASSERT_EQ(clock_wall_get(&now), 0);
  EXPECT_LT(Micros(now) - Micros(host), 2000000);
}

TEST(ClockTest, RefusesMalformedValuesAndSettingWithoutARoot) {
  TempRoot root;
  // 1000000 is the first microsecond value out of range; 999999 would still pass.
  timeval bad = {1000, 1000000};
  errno = 0;
  EXPECT_EQ(clock_wall_set(&bad), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(clock_wall_set(nullptr), -1);
  EXPECT_EQ(clock_wall_get(nullptr), -1);
  // Values are checked before anything is written, so a rejected one leaves no journal entry.
  EXPECT_EQ(root.Read("/var/log/clock"), "");

  const char *saved = getenv("DEVICE_ROOT");
  // Copied, because the pointer from getenv may not outlive unsetenv.
  std::string keep = saved ? saved : "";
  unsetenv("DEVICE_ROOT");
  timeval ok = {1719792000, 0};
  errno = 0;
  int rc = clock_wall_set(&ok);
  // Saved at once, since setenv may change errno before the check.
  int err = errno;
  setenv("DEVICE_ROOT", keep.c_str(), 1);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(err, EPERM);
}

// The device sandbox: no device root, its own /var; the virtual clock lives
// in /var/lib/clock and /var/log/clock there (tmpfs of a private mount
// namespace here, so the host's /var is never written).
TEST(ClockTest, SandboxKeepsTheVirtualClockInItsOwnVar) {
  // The callback reports through its return value: an empty string for success, otherwise what
  // went wrong.
  std::string failure = RunInSandbox([]() -> std::string {
    unsetenv("DEVICE_ROOT");
    for (const char *dir : {"/var/lib", "/var/log"}) {
      if (mount("tmpfs", dir, "tmpfs", 0, "size=1m") != 0) return std::string("mount tmpfs on ") + dir;
    }
    timeval target = {1719792000, 0};
    errno = 0;
    // With neither a root nor the variable, the setting has to be refused; this runs first, while
    // the variable is expected to be unset.
    if (clock_wall_set(&target) != -1 || errno != EPERM) return "set without DEVICE_VIRTUAL_CLOCK";
    setenv("DEVICE_VIRTUAL_CLOCK", "1", 1);
    if (clock_wall_set(&target) != 0) return "set failed";
    timeval now;
    if (clock_wall_get(&now) != 0 || Micros(now) < Micros(target) || Micros(now) > Micros(target) + 2000000) {
      return "clock does not read the set value";
    }
    std::stringstream journal;
    journal << std::ifstream("/var/log/clock").rdbuf();
    // A single entry also shows that the refused attempt above was not journaled.
    if (journal.str() != "1719792000 0\n") return "journal: " + journal.str();
    return "";
  });
  // A system that does not permit namespaces skips the test instead of failing it.
  if (failure == "unshare failed") GTEST_SKIP() << "no namespaces here (user-mode emulation)";
  EXPECT_EQ(failure, "");
}

}  // namespace
