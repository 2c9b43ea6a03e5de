// Commands with a time-out, the watchdog time, the kill script, the restart
// record, the hand-over and the fatal signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "rom_check.h"
#include "upgrader_control.h"
#include "upgrader_device.h"

namespace {

class ProcessControlTest : public ::testing::Test {
 protected:
  ProcessControlTest() {
    setenv("UPGRADER_PAUSE_MS", "1", 1);
    g_upgrader_tool_version = 0;
    g_upgrader_tool_written = 0;
  }
  ~ProcessControlTest() override { unsetenv("UPGRADER_PAUSE_MS"); }

  // An executable script under the device root.
  void Script(const std::string &path, const std::string &body) const {
    device_.Write(path, "#!/bin/sh\n" + body + "\n");
    chmod(device_.Host(path).c_str(), 0755);
  }

  UpgraderDevice device_;
};

TEST_F(ProcessControlTest, SystemExGivesTheExitStatus) {
  EXPECT_EQ(system_ex("exit 3", 5, 0), 3);
  EXPECT_EQ(system_ex("true", 0, 0), 0);
  EXPECT_EQ(system_ex(nullptr, 5, 0), -1);
}

TEST_F(ProcessControlTest, SystemExOfACommandKilledByASignalIsMinusOne) {
  Script("/app/scripts/die.sh", "kill -TERM $$");
  // exec: the shell itself becomes the script that the signal ends.
  EXPECT_EQ(system_ex("exec /app/scripts/die.sh", 5, 2), -1);
  EXPECT_EQ(device_.Count("retry"), 0) << "only a time-out is retried";
}

TEST_F(ProcessControlTest, SystemExKillsACommandThatNeverEndsOncePerAttempt) {
  EXPECT_EQ(system_ex("sleep 30", 1, 1), -1);
  EXPECT_EQ(device_.Count("system_ex:sleep 30 retry -1 times..."), 1);
  EXPECT_EQ(device_.Count("system_ex:sleep 30 retry 0 times..."), 1);
  EXPECT_EQ(device_.Count("retry"), 2);
}

TEST_F(ProcessControlTest, CloseWatchDogWritesTheTime) {
  device_.root().MakeDir("/proc/misc_zu0");
  EXPECT_EQ(CloseWatchDog(120), 0);
  EXPECT_EQ(device_.Read("/proc/misc_zu0/watchdog_time"), "120\n");
  EXPECT_EQ(device_.Count("CloseWatchDog 222:system_ex(echo 120 > /proc/misc_zu0/watchdog_time) ret=0"), 1);
}

TEST_F(ProcessControlTest, KillAppsTakesTheScriptsStatus) {
  EXPECT_EQ(kill_apps(), -1) << "no script";
  Script("/app/scripts/killapps.sh", "echo ran >> \"$DEVICE_ROOT/var/log/killapps\"; exit 0");
  EXPECT_EQ(kill_apps(), 0);
  Script("/app/scripts/killapps.sh", "exit 4");
  EXPECT_EQ(kill_apps(), -1);
  EXPECT_EQ(device_.Read("/var/log/killapps"), "ran\n");
  EXPECT_EQ(device_.Count("killapps failed!\n"), 2);
}

TEST_F(ProcessControlTest, RebootIsRecordedUnderTheRoot) {
  reboot_device();
  EXPECT_EQ(device_.Read("/var/log/reboot"), "reboot\n");
  EXPECT_EQ(device_.Count("set_bklight level:0"), 1);
  EXPECT_EQ(device_.Count("open /dev/zumisc failed.\n"), 1);
}

TEST_F(ProcessControlTest, HandOverOnlyToAToolOfAnotherVersionThatThisRunWrote) {
  const std::string record = "/var/log/tool_args";
  Script(UPGRADER_TOOL_PATH, "{ echo $#; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$DEVICE_ROOT" + record + "\"");
  g_upgrader_tool_version = 0x010A0011;  // 1.10.0.17
  EXPECT_EQ(upgrader_tool_check("/app/bin/upgrader", nullptr), -1) << "left by an earlier run";
  g_upgrader_tool_written = 1;
  EXPECT_EQ(upgrader_tool_check(UPGRADER_TOOL_PATH, nullptr), -1) << "the tool itself";
  g_upgrader_tool_version = 0x010A0010;  // 1.10.0.16, our own
  EXPECT_EQ(upgrader_tool_check("/app/bin/upgrader", nullptr), -1);
  g_upgrader_tool_version = 0x010A0011;
  const char *rom = "/data/a rom;touch /tmp/owned.rom";
  EXPECT_EQ(upgrader_tool_check("/app/bin/upgrader", rom), 0);
  ASSERT_TRUE(WaitFor([&] { return !device_.Read(record).empty(); }));
  EXPECT_EQ(device_.Read(record), "1\n[/data/a rom;touch /tmp/owned.rom]\n");
  EXPECT_FALSE(device_.Exists("/tmp/owned.rom"));
  device_.Remove(UPGRADER_TOOL_PATH);
  EXPECT_EQ(upgrader_tool_check("/app/bin/upgrader", rom), -1) << "no tool";
}

TEST_F(ProcessControlTest, HandedOverToolHoldsOnlyStdio) {
  // Ours without close-on-exec, as a careless library would leave it; the
  // script's own descriptor (the shell reads it) is no inherited one.
  int leaked = open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  std::string numbers;
  for (int fd = 0; fd < 1024; fd++) {
    if (fcntl(fd, F_GETFD) != -1) numbers += " " + std::to_string(fd);
  }
  const std::string record = "/var/log/tool_fds";
  Script(UPGRADER_TOOL_PATH, "for n in" + numbers + "; do [ -e /proc/self/fd/$n ] && [ \"$(readlink /proc/$$/fd/$n)\" != \"$0\" ] && echo $n >> \"$DEVICE_ROOT" +
                                 record + "\"; done; echo end >> \"$DEVICE_ROOT" + record + "\"");
  g_upgrader_tool_version = 0x010A0011;
  g_upgrader_tool_written = 1;
  EXPECT_EQ(upgrader_tool_check("/app/bin/upgrader", nullptr), 0);
  close(leaked);
  ASSERT_TRUE(WaitFor([&] { return device_.Read(record).find("end") != std::string::npos; }));
  EXPECT_EQ(device_.Read(record), "0\n1\n2\nend\n");
}

TEST_F(ProcessControlTest, AFatalSignalIsLoggedAndEndsWithStatusZero) {
  for (int sig : {SIGHUP, SIGINT}) {
    pid_t pid = fork();
    if (pid == 0) {
      InstallSignalHandlers();
      raise(sig);
      _exit(9);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sig;
  }
  EXPECT_EQ(device_.Count("Catch a signal 1, thread id "), 1);
  EXPECT_EQ(device_.Count("Catch a signal SIGINT, thread id "), 1);
}

TEST_F(ProcessControlTest, ConfigToFactoryTouchesItsTwoFiles) {
  device_.root().MakeDir("/data");
  EXPECT_EQ(config_to_factory(), 0);
  EXPECT_TRUE(device_.Exists("/data/config_factory"));
  EXPECT_TRUE(device_.Exists("/data/GuideAssitant"));
}

}  // namespace
