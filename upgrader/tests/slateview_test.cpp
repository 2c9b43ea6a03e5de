// The UI client against the UI server stand-in.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ipc.h"
#include "slateview.h"
#include "ui_recorder.h"
#include "upgrader_device.h"

namespace {

class SlateviewTest : public ::testing::Test {
 protected:
  SlateviewTest() {
    setenv("UPGRADER_PAUSE_MS", "1", 1);
    ipc_register(IPC_ID_UPGRADER);
    for (const char *script : {"killapps_nofcgi.sh", "killapps_noprovagent.sh"}) {
      std::string path = std::string("/app/scripts/") + script;
      device_.Write(path, "#!/bin/sh\necho " + std::string(script) + " >> \"$DEVICE_ROOT/var/log/killed\"\n");
      chmod(device_.Host(path).c_str(), 0755);
    }
  }
  ~SlateviewTest() override { unsetenv("UPGRADER_PAUSE_MS"); }

  UpgraderDevice device_;
  UiRecorder recorder_{device_.root()};
};

TEST_F(SlateviewTest, TheFirstMessageStopsTheApplicationsOnce) {
  CSlateview ui;
  EXPECT_EQ(ui.Init(), 0);
  ui.PrintVersion();
  EXPECT_EQ(device_.Read("/var/log/killed"), "") << "Init and PrintVersion send nothing";
  EXPECT_EQ(ui.SetUpgradingProgressBar(30), 0);
  EXPECT_EQ(device_.Read("/var/log/killed"), "killapps_nofcgi.sh\n") << "before the first message returns";
  EXPECT_EQ(device_.Read("/var/log/pauses"), "pause 1\n");
  EXPECT_EQ(ui.SetUpgradingProgressBar(40), 0);
  ui.ShowUpgradingFailedInfoWithID(0, -199, 3);
  ui.ShowUpgradingFailedInfoWithID(0, -5);
  ASSERT_TRUE(recorder_.WaitCount(4));
  EXPECT_EQ(recorder_.Messages(),
            (std::vector<std::string>{"0x360002 30 0 65", "0x360002 40 0 65", "0x360001 -199 3 65",
                                      "0x360001 -5 0 65"}));
  EXPECT_EQ(device_.Read("/var/log/killed"), "killapps_nofcgi.sh\n");
  EXPECT_EQ(device_.Count("Init slateview, Version 1.0.0.12"), 1);
}

TEST_F(SlateviewTest, KillModesChooseTheScript) {
  CSlateview other;
  other.SetKillMode(3);
  other.ShowDownLoadSuccessful();
  CSlateview none;
  none.SetKillMode(4);
  none.SetDownloadInfo();
  ASSERT_TRUE(recorder_.WaitCount(2));
  EXPECT_EQ(device_.Read("/var/log/killed"), "killapps_noprovagent.sh\n");
  EXPECT_EQ(device_.Read("/var/log/pauses"), "pause 1\npause 1\n") << "mode 4 still pauses";
  EXPECT_EQ(recorder_.Messages(), (std::vector<std::string>{"0x360005 0 0 65", "0x360003 0 0 65"}));
}

}  // namespace
