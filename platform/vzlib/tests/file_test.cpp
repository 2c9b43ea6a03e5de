#include "vzlib.h"

#include <gtest/gtest.h>

#include "temp_root.h"

TEST(VzFile, ExistsAndDeleteWorkUnderTheDeviceRoot) {
  TempRoot root;
  root.Write("/var/run/wp/wlan0", "x");
  EXPECT_NE(vz_file_exists("/var/run/wp/wlan0"), 0);
  EXPECT_EQ(vz_file_delete("/var/run/wp/wlan0"), 0);
  EXPECT_EQ(vz_file_exists("/var/run/wp/wlan0"), 0);
  EXPECT_EQ(root.Read("/var/run/wp/wlan0"), "");
  EXPECT_EQ(vz_file_delete("/var/run/wp/wlan0"), -1);
  EXPECT_EQ(vz_file_exists("/app/bin/beacond"), 0);
  EXPECT_EQ(vz_file_exists(nullptr), 0);
  EXPECT_EQ(vz_file_delete(nullptr), -1);
}
