#include "device_root.h"

#include <gtest/gtest.h>

#include "temp_root.h"

TEST(DeviceRoot, PathsStayAsTheyAreWithoutRoot) {
  unsetenv("DEVICE_ROOT");
  char out[256];
  ASSERT_EQ(devroot_path("/var/ipc/4", out, sizeof out), 0);
  EXPECT_STREQ(out, "/var/ipc/4");
  EXPECT_EQ(devroot_get(), nullptr);
}

TEST(DeviceRoot, DevicePathsMoveUnderRootHostPathsStay) {
  TempRoot root;
  struct Case {
    const char *path;
    bool mapped;
  } cases[] = {
      {"/var/ipc/4", true},          {"/proc/misc_zu0/watchdog_time", true},
      {"/tmp/linkwarden_exit", true}, {"/dev/mtd3", true},
      {"/etc/resolv.conf", true},    {"/app/scripts/wpa.sh", true},
      {"/proc/123/status", false},   {"/proc/self/stat", false},
      {"/proc/1", false},            {"/bin/busybox", false},
      {"/sbin/ifconfig", false},     {"/usr/bin/env", false},
      {"/dev/null", false},          {"/binary", true},
      {"relative/path", false},
  };
  for (const Case &c : cases) {
    char out[512];
    ASSERT_EQ(devroot_path(c.path, out, sizeof out), 0) << c.path;
    std::string want = c.mapped ? root.path() + c.path : std::string(c.path);
    EXPECT_EQ(out, want) << c.path;
  }
}

TEST(DeviceRoot, TooSmallBufferIsRefused) {
  TempRoot root;
  char out[8];
  EXPECT_EQ(devroot_path("/var/ipc/4", out, sizeof out), -1);
  EXPECT_STREQ(out, "");
}

TEST(DeviceRoot, AppendLineCreatesFoldersAndAppends) {
  TempRoot root;
  devroot_append_line("/var/log/deep/x/journal", "one");
  devroot_append_line("/var/log/deep/x/journal", "two");
  EXPECT_EQ(root.Read("/var/log/deep/x/journal"), "one\ntwo\n");
}
