// The upgrader program end to end under a device root, each run in an IPC
// namespace of its own: simulated flash, the UI server stand-in, a broadcast
// listener, kill scripts, the staging tool and the restart record.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "rom_check_fixture.h"
#include "slateview.h"
#include "ui_recorder.h"

namespace {

constexpr int kStatusMsg = 4;  // MSG_UPGRADE_STATUS
constexpr uint32_t kBlock = 0x20000;

struct RunSetup {
  std::string program = "/app/bin/upgrader";
  std::vector<std::string> args;  // after the program path
  bool stage = false;             // stage the image in the segment with this state word
  unsigned state = 1;
  int hold_key = 0;  // a semaphore taken before the run
  int dead_holder_key = 0;  // a semaphore taken by a process that has ended
};

int Exec(const std::vector<std::string> &argv, const char *path) {
  std::vector<char *> raw;
  for (const std::string &a : argv) raw.push_back(const_cast<char *>(a.c_str()));
  raw.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // a run that hangs ends with the test's guard
    execv(path, raw.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

void Hold(int key) {
  int id = semget(key, 1, IPC_CREAT | 0666);
  semctl(id, 0, SETVAL, 0);
}

// Locks the key as semctrl does (no undo) in a child that then ends.
void HoldByDeadProcess(int key) {
  pid_t pid = fork();
  if (pid == 0) {
    int id = semget(key, 1, IPC_CREAT | 0666);
    sembuf take{0, -1, 0};
    _exit(id >= 0 && semctl(id, 0, SETVAL, 1) == 0 && semop(id, &take, 1) == 0 ? 0 : 1);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) _exit(203);
}

// "key=value" of each semaphore the run may use ("key=none" when missing).
std::string SemValues() {
  std::string out;
  for (int key : {0xB012, 0xC002, 0xC003, 0xA130}) {
    int id = semget(key, 0, 0);
    char item[32];
    if (id < 0)
      snprintf(item, sizeof item, "%x=none ", key);
    else
      snprintf(item, sizeof item, "%x=%d ", key, semctl(id, 0, GETVAL));
    out += item;
  }
  return out;
}

// An upgrader tool of version 1.10.0.17: a script that records what it echoes.
romtool::PartitionPlan ToolPartition(const std::string &echoed) {
  romtool::PartitionPlan tool;
  tool.id = 255;
  tool.type = 1;
  tool.version = Version(1, 10, 0, 17);
  std::string script = "#!/bin/sh\necho " + echoed + " > \"$DEVICE_ROOT/var/log/tool_args\"\n";
  tool.data.assign(script.begin(), script.end());
  return tool;
}

class UpgraderRunTest : public RomCheckFixture {
 protected:
  UpgraderRunTest() {
    for (int n : {2, 3}) {
      device_.Write("/dev/mtd" + std::to_string(n), std::string(8 * kBlock, '\x5a'));
      device_.Write("/dev/mtd" + std::to_string(n) + ".nand", "bad 1\n");
    }
    device_.root().MakeDir("/proc/misc_zu0");
    device_.Write("/config/etc/settings", "old\n");
    device_.root().ScriptCommand("cp /bin/ /tmp/ -rf", 0);
    KillScript(0);
    device_.root().MakeDir("/data");
    rom_path_ = device_.Host("/data/firmware.rom");
  }

  void KillScript(int status) const {
    device_.Write("/app/scripts/killapps.sh",
                  "#!/bin/sh\necho killapps >> \"$DEVICE_ROOT/var/log/killed\"\nexit " + std::to_string(status) + "\n");
    chmod(device_.Host("/app/scripts/killapps.sh").c_str(), 0755);
  }

  void WriteRom() {
    image_ = romtool::BuildImage(plan_, &layout_);
    std::ofstream(rom_path_, std::ios::binary).write(reinterpret_cast<const char *>(image_.data()),
                                                     static_cast<std::streamsize>(image_.size()));
  }

  // Runs the upgrader in a child of its own IPC namespace; its exit status.
  int Run(RunSetup setup) {
    if (image_.empty()) WriteRom();
    pid_t pid = fork();
    if (pid == 0) {
      if (unshare(CLONE_NEWIPC) != 0) _exit(201);
      if (setup.stage && Exec({"stage_rom", rom_path_, std::to_string(setup.state)}, STAGE_ROM_PATH) != 0) _exit(202);
      if (setup.hold_key) Hold(setup.hold_key);
      if (setup.dead_holder_key) HoldByDeadProcess(setup.dead_holder_key);
      setenv("UPGRADER_PAUSE_MS", "1", 1);
      alarm(60);
      std::vector<std::string> argv{setup.program};
      argv.insert(argv.end(), setup.args.begin(), setup.args.end());
      int status = Exec(argv, UPGRADER_PATH) & 0xFF;
      device_.Write("/var/log/sems", SemValues());
      _exit(status);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
  }

  // The watchdog times written, in order.
  std::vector<int> Watchdog() const {
    std::vector<int> out;
    for (const std::string &line : device_.root().Lines("/var/log/commands")) {
      int s = 0;
      if (sscanf(line.c_str(), "echo %d > /proc/misc_zu0/watchdog_time", &s) == 1) out.push_back(s);
    }
    return out;
  }

  std::vector<int> Broadcasts() const { return status_.Params(kStatusMsg); }
  std::vector<std::string> FailureScreens() const {
    std::vector<std::string> out;
    for (const std::string &line : ui_.Messages())
      if (line.rfind("0x360001 ", 0) == 0) out.push_back(line.substr(9, line.rfind(' ') - 9));
    return out;
  }
  bool Rebooted() const { return device_.Read("/var/log/reboot") == "reboot\n"; }
  bool FlashUntouched() const {
    return device_.Read("/dev/mtd2") == std::string(8 * kBlock, '\x5a') &&
           device_.Read("/dev/mtd3") == std::string(8 * kBlock, '\x5a');
  }
  // Waits for the stand-ins to have recorded what the run sent: until their
  // records stop growing.
  void Settle() const {
    size_t seen = static_cast<size_t>(-1);
    for (int round = 0; round < 40; round++) {
      size_t now = ui_.Messages().size() + status_.Messages().size();
      if (now == seen) return;
      seen = now;
      usleep(50 * 1000);
    }
  }

  void ExpectInstalled() {
    Settle();
    EXPECT_EQ(Broadcasts(), (std::vector<int>{2, 2}));
    std::vector<int> progress = ui_.Params(MSG_UI_SET_PROGRESS);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 30);
    EXPECT_EQ(progress.back(), 100);
    for (size_t k = 0; k < 2; k++) {
      const std::vector<uint8_t> &data = plan_.partitions[k].data;
      std::string flash = device_.Read("/dev/mtd" + std::to_string(plan_.partitions[k].id));
      // Block 1 is bad: the data sits in block 0, its head decrypted.
      EXPECT_EQ(flash.substr(0, data.size()), std::string(data.begin(), data.end())) << k;
      EXPECT_EQ(flash.substr(kBlock, kBlock), std::string(kBlock, '\x5a')) << k;
    }
    EXPECT_FALSE(device_.Exists("/config/etc/"));
    EXPECT_TRUE(Rebooted());
    EXPECT_EQ(Watchdog(), (std::vector<int>{120, 0, 120, 1}));
    EXPECT_EQ(device_.Count("rom upgrader completed5!\n"), 1);
    EXPECT_EQ(device_.root().Lines("/var/log/killed").size(), 2u);
  }

  std::string rom_path_;
  std::vector<uint8_t> image_;
  UiRecorder ui_{device_.root()};
  UiRecorder status_{device_.root(), 2};
};

TEST_F(UpgraderRunTest, InstallsFromAFileAndLeavesTheFileAsItWas) {
  ASSERT_EQ(Run({"/app/bin/upgrader", {rom_path_}}), 0);
  ExpectInstalled();
  std::ifstream in(rom_path_, std::ios::binary);
  std::vector<uint8_t> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, image_);
}

TEST_F(UpgraderRunTest, InstallsFromTheStagingSegment) {
  RunSetup setup;
  setup.stage = true;
  ASSERT_EQ(Run(setup), 0);
  ExpectInstalled();
  EXPECT_EQ(device_.Count("locked memory_semid"), 1);
  EXPECT_EQ(device_.Read("/var/log/sems"), "b012=0 c002=0 c003=none a130=0 ");
}

TEST_F(UpgraderRunTest, AFailedCheckIsShownWithItsIdAndCountdown) {
  WriteRom();
  image_[layout_.partition_data[0] + 5] ^= 1;  // the ROM's check word no longer matches
  std::ofstream(rom_path_, std::ios::binary).write(reinterpret_cast<const char *>(image_.data()),
                                                   static_cast<std::streamsize>(image_.size()));
  ASSERT_EQ(Run({"/app/bin/upgrader", {rom_path_}}), 0);
  Settle();
  EXPECT_EQ(Broadcasts(), (std::vector<int>{2, 1}));
  EXPECT_EQ(FailureScreens(), (std::vector<std::string>{"-97 3", "-97 2", "-97 1", "-97 0"}));
  EXPECT_EQ(Watchdog(), (std::vector<int>{120, 0, 2}));
  EXPECT_EQ(device_.Count("rom pack check failed! ID:-97\n"), 1);
  EXPECT_FALSE(Rebooted());
  EXPECT_TRUE(FlashUntouched());
  EXPECT_TRUE(device_.Exists("/config/etc/settings"));
  EXPECT_EQ(device_.Read("/var/log/sems"), "b012=0 c002=0 c003=none a130=none ") << "no lock given back";
}

TEST_F(UpgraderRunTest, TheSameVersionWritesNothingAndRestarts) {
  device_.SetVersionFile("[Version]\nRomVersion=1.0.0.2\nMtd2Version=1.0.0.2\nMtd3Version=1.0.0.2\n");
  ASSERT_EQ(Run({"/app/bin/upgrader", {rom_path_}}), 0);
  Settle();
  EXPECT_EQ(ui_.Params(MSG_UI_SET_PROGRESS), (std::vector<int>{16, 26, 36, 46, 56, 66, 76, 86, 96, 100}));
  EXPECT_TRUE(FlashUntouched());
  EXPECT_TRUE(Rebooted());
  EXPECT_FALSE(device_.Exists("/config/etc/"));
  EXPECT_EQ(device_.Count("rom upgrader completed5!\n"), 0);
  EXPECT_EQ(Broadcasts(), (std::vector<int>{2, 2}));
}

TEST_F(UpgraderRunTest, AnInstanceLockAlreadyHeldEndsTheRunWithoutADisplay) {
  RunSetup setup{"/app/bin/upgrader", {rom_path_}};
  setup.hold_key = 0xC002;
  ASSERT_EQ(Run(setup), 0);
  Settle();
  EXPECT_EQ(device_.Count("lock upgrader_process failed\n"), 1);
  EXPECT_EQ(Broadcasts(), std::vector<int>{2});
  EXPECT_TRUE(ui_.Messages().empty());
  EXPECT_EQ(Watchdog(), (std::vector<int>{120, 0}));
  EXPECT_TRUE(FlashUntouched());
  EXPECT_FALSE(Rebooted());
}

TEST_F(UpgraderRunTest, TheSegmentsFailureStateIsShown) {
  RunSetup setup;
  setup.stage = true;
  setup.state = 0xFFFFFFFE;
  ASSERT_EQ(Run(setup), 0);
  Settle();
  EXPECT_EQ(FailureScreens(), (std::vector<std::string>{"-199 3", "-199 2", "-199 1", "-199 0"}));
  EXPECT_EQ(device_.Count("upgrader_state is failed\n"), 1);
  EXPECT_EQ(device_.Count("upgrader_state:fffffffe\n"), 1);
  EXPECT_TRUE(FlashUntouched());
  EXPECT_EQ(device_.Read("/var/log/sems"), "b012=0 c002=0 c003=none a130=0 ") << "no lock given back";
}

TEST_F(UpgraderRunTest, NoSegmentIsShownAsMinus198) {
  ASSERT_EQ(Run({}), 0);
  Settle();
  EXPECT_EQ(FailureScreens(), (std::vector<std::string>{"-198 3", "-198 2", "-198 1", "-198 0"}));
}

TEST_F(UpgraderRunTest, ARomLockLeftByADeadHolderEndsTheRunAndRestoresTheWatchdog) {
  RunSetup setup;
  setup.stage = true;
  setup.dead_holder_key = 0xA130;
  ASSERT_EQ(Run(setup), 0) << "the run must not wait for ever";
  Settle();
  EXPECT_EQ(device_.Count("wait lock memory_semid\n"), 1);
  EXPECT_EQ(device_.Count("lock memory_semid failed\n"), 1);
  EXPECT_EQ(device_.Count("locked memory_semid"), 0);
  EXPECT_EQ(FailureScreens(), (std::vector<std::string>{"-198 3", "-198 2", "-198 1", "-198 0"}));
  EXPECT_EQ(Watchdog(), (std::vector<int>{120, 0, 2})) << "the watchdog brings the device back";
  EXPECT_TRUE(FlashUntouched());
  EXPECT_EQ(device_.Read("/var/log/sems"), "b012=0 c002=0 c003=none a130=0 ");
}

TEST_F(UpgraderRunTest, HandsOverToTheToolThatTheImageCarries) {
  plan_.partitions.insert(plan_.partitions.begin(), ToolPartition("\"$#:$1\""));
  ASSERT_EQ(Run({"/app/bin/upgrader", {rom_path_}}), 0);
  ASSERT_TRUE(WaitFor([&] { return !device_.Read("/var/log/tool_args").empty(); }, 3000));
  EXPECT_EQ(device_.Read("/var/log/tool_args"), "1:" + rom_path_ + "\n");
  EXPECT_EQ(device_.Count("upgrader_tool_check /tmp/upgrader_tool exist\n"), 1);
  EXPECT_TRUE(FlashUntouched());
  EXPECT_FALSE(Rebooted());
}

TEST_F(UpgraderRunTest, HandsOverFromTheSegmentWithoutAnArgumentAndReleasesItsLock) {
  plan_.partitions.push_back(ToolPartition("\"$#\""));
  RunSetup setup;
  setup.stage = true;
  ASSERT_EQ(Run(setup), 0);
  ASSERT_TRUE(WaitFor([&] { return !device_.Read("/var/log/tool_args").empty(); }, 3000));
  EXPECT_EQ(device_.Read("/var/log/tool_args"), "0\n");
  EXPECT_EQ(device_.Read("/var/log/sems"), "b012=0 c002=0 c003=none a130=1 ");
  EXPECT_TRUE(FlashUntouched());
}

TEST_F(UpgraderRunTest, AToolLeftByAnEarlierRunIsNotStarted) {
  device_.Write("/tmp/upgrader_tool", "#!/bin/sh\necho ran > \"$DEVICE_ROOT/var/log/tool_args\"\n");
  chmod(device_.Host("/tmp/upgrader_tool").c_str(), 0755);
  ASSERT_EQ(Run({"/app/bin/upgrader", {rom_path_}}), 0);
  ExpectInstalled();
  EXPECT_EQ(device_.Read("/var/log/tool_args"), "");
}

struct EndingCase {
  const char *name;
  std::string program;
  int extra_args;  // 0: the ROM file; -1: a missing file; -2: none; n: n + 1 arguments
  int status;
  const char *logged;
};

void PrintTo(const EndingCase &c, std::ostream *os) { *os << c.name; }

class UpgraderEnding : public UpgraderRunTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(UpgraderEnding, EndsAsItShould) {
  const EndingCase &c = GetParam();
  RunSetup setup{c.program, {c.extra_args == -1 ? rom_path_ + ".missing" : rom_path_}};
  if (c.extra_args == -2) setup.args.clear();
  for (int k = 0; k < c.extra_args; k++) setup.args.push_back("x");
  EXPECT_EQ(Run(setup), c.status);
  Settle();
  EXPECT_EQ(device_.Count(c.logged), 1) << c.logged;
  EXPECT_TRUE(FlashUntouched());
  EXPECT_FALSE(Rebooted());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgraderEnding,
    ::testing::Values(EndingCase{"three_arguments", "/app/bin/upgrader", 2, 56, "rom_file\n"},
                      EndingCase{"two_arguments", "/app/bin/upgrader", 1, 255, "arg error please check!"},
                      EndingCase{"path_error", "/usr/bin/upgrader", 0, 0, "upgrader path error\n"},
                      EndingCase{"tool_path", "/tmp/upgrader_tool_new", -2, 0, "locked upgrader_tool_process\n"},
                      EndingCase{"missing_file", "/app/bin/upgrader", -1, 0, "/testQ17.rom isnot exist !\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UpgraderRunTest, AFailedCopyOfBinEndsAtOnceWithMinus189) {
  device_.Write("/seam/command_results", "1\tcp /bin/ /tmp/ -rf\n");
  EXPECT_EQ(Run({"/app/bin/upgrader", {rom_path_}}), 67);
  Settle();
  EXPECT_EQ(device_.Count("copy_bins failed!\n"), 1);
  EXPECT_EQ(device_.Read("/var/log/pauses"), "pause 1\npause 1\npause 1\npause 1\npause 1\n");
  EXPECT_TRUE(Broadcasts().empty());
  EXPECT_TRUE(device_.root().Lines("/var/log/killed").empty());
}

TEST_F(UpgraderRunTest, AWatchdogThatCannotBeOpenedIsShownAsMinus190) {
  device_.root().MakeDir("/proc/misc_zu0/watchdog_time");  // a file that cannot be written
  ASSERT_EQ(Run({"/app/bin/upgrader", {rom_path_}}), 0);
  Settle();
  EXPECT_EQ(FailureScreens(), (std::vector<std::string>{"-190 3", "-190 2", "-190 1", "-190 0"}));
  EXPECT_EQ(Watchdog(), (std::vector<int>{120, 0, 0, 0, 2}));
  EXPECT_TRUE(FlashUntouched());
}

TEST_F(UpgraderRunTest, FailedKillScriptIsBroadcastAndShown) {
  KillScript(1);
  ASSERT_EQ(Run({"/app/bin/upgrader", {rom_path_}}), 0);
  Settle();
  EXPECT_EQ(Broadcasts(), (std::vector<int>{2, 3}));
  EXPECT_EQ(FailureScreens(), (std::vector<std::string>{"-192 3", "-192 2", "-192 1", "-192 0"}));
}

}  // namespace
