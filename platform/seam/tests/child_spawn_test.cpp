/*
 * Checks that children get standard input, output and error and no other descriptor, whichever way
 * they are started, and that streams own their descriptors exactly once. The parent opens extra
 * descriptors on purpose, then a shell child reports which of those numbers it holds too. Other
 * cases count open descriptors in the test process itself, before and after an operation. These
 * scans stop at 1024, so descriptors used here have to stay below that number.
 */
#include "child_spawn.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "command_runner.h"
#include "fd_stream.h"
#include "temp_root.h"
#include "unique_fd.h"

namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// A descriptor of ours opened without close-on-exec, as a careless library would.
UniqueFd InheritableFd() { return UniqueFd(open("/dev/null", O_RDONLY)); }

// A shell loop that names which of our open descriptors the shell holds;
// a test by path opens nothing itself.
std::string ListHeldFds(const std::string &redirect) {
  // The candidates are the numbers open in the parent at this moment, so call this after opening
  // whatever must not leak.
  std::string numbers;
  for (int fd = 0; fd < 1024; fd++) {
    if (IsOpen(fd)) numbers += " " + std::to_string(fd);
  }
  // The trailing true makes the loop exit with 0 even if the last number tested is not held.
  return "for n in" + numbers + "; do [ -e /proc/self/fd/$n ] && echo $n" + redirect +
         "; done; true";
}

std::vector<std::string> ReadLines(FILE *f) {
  std::vector<std::string> lines;
  char line[64];
  while (fgets(line, sizeof line, f)) lines.emplace_back(line, strcspn(line, "\n"));
  return lines;
}

const std::vector<std::string> kStdioOnly = {"0", "1", "2"};

}  // namespace

TEST(ChildSpawn, CommandsSeeOnlyStdioWhateverTheParentHolds) {
  TempRoot root;
  UniqueFd held = InheritableFd();
  // F_DUPFD takes the lowest free number from 200 up and leaves close-on-exec off, so this copy is
  // inheritable as well.
  UniqueFd high(fcntl(held.get(), F_DUPFD, 200));
  ASSERT_TRUE(held.ok() && high.ok());

  FILE *out = cmd_popen(ListHeldFds("").c_str());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(ReadLines(out), kStdioOnly) << "cmd_popen";
  EXPECT_EQ(cmd_pclose(out), 0);

  // The file is opened anew for each number found, so it has to be appended to; a plain > would
  // keep only the last one.
  EXPECT_EQ(cmd_run(ListHeldFds(" >> /tmp/fds").c_str(), 5000, 0), 0);
  EXPECT_EQ(root.Lines("/tmp/fds"), kStdioOnly) << "cmd_run";
}

TEST(ChildSpawn, EveryWayOfClosingLeavesStdioAndTheKeptOne) {
  for (FdCloseWay way : {FdCloseWay::kAny, FdCloseWay::kProcWalk, FdCloseWay::kEveryNumber}) {
    // The closing happens in a forked child, so the test runner keeps its own descriptors.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each call takes the lowest free number, so keep ends up between a and b, with both
      // neighbours to be closed, and high lies far above them.
      int a = open("/dev/null", O_RDONLY);
      int keep = dup(a);
      int b = dup(a);
      int high = fcntl(a, F_DUPFD, 900);
      if (a < 0 || keep < 0 || b < 0 || high < 0) _exit(2);
      CloseInheritedFds(keep, way);
      for (int fd = 0; fd < 1024; fd++) {
        bool expected = fd <= 2 || fd == keep;
        // Catches both errors, a descriptor left open and one closed by mistake. Exit code 10
        // tells this from a failed setup, which gives 2.
        if (IsOpen(fd) != expected) _exit(10);
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "way " << static_cast<int>(way) << " status " << status;
  }
}

using SpawnWay = int (*)(const ChildSpawn &, pid_t *);
const SpawnWay kSpawnWays[] = {SpawnChild, SpawnChildByFork};

TEST(ChildSpawn, BothWaysHandOnlyStdioAndTheGivenOutput) {
  UniqueFd held = InheritableFd();
  for (SpawnWay way : kSpawnWays) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    UniqueFd rd(fds[0]), wr(fds[1]);
    // Built after pipe2, so both pipe ends are among the numbers the child must not show.
    std::string line = ListHeldFds("");
    char sh[] = "/bin/sh", dash_c[] = "-c";
    char *argv[] = {sh, dash_c, &line[0], nullptr};
    char *envp[] = {nullptr};
    ChildSpawn spawn;
    spawn.path = sh;
    spawn.argv = argv;
    spawn.envp = envp;
    spawn.stdio[1] = wr.get();
    spawn.new_group = true;
    pid_t pid = 0;
    ASSERT_EQ(way(spawn, &pid), 0);
    // Without this the parent's own write end would keep ReadLines waiting for ever.
    wr.reset();
    FILE *out = FdOpen(std::move(rd), "r");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ReadLines(out), kStdioOnly);
    fclose(out);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(ChildSpawn, AProgramThatCannotStartIsAFailureNotAStatus) {
  char prog[] = "/nonexistent/program";
  char *argv[] = {prog, nullptr};
  char *envp[] = {nullptr};
  ChildSpawn spawn;
  spawn.path = prog;
  spawn.argv = argv;
  spawn.envp = envp;
  for (SpawnWay way : kSpawnWays) {
    pid_t pid = 0;
    // Cleared so that a value left by the previous way cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(way(spawn, &pid), -1);
    EXPECT_EQ(errno, ENOENT);
  }
}

TEST(FdOpen, TheStreamOwnsTheDescriptorAndARefusalClosesItOnce) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  UniqueFd rd(fds[0]), wr(fds[1]);

  // A read end refused as a stream for writing: closed here, and only here.
  int number = rd.get();
  // fdopen compares the mode with the descriptor's access mode and fails with EINVAL.
  EXPECT_EQ(FdOpen(std::move(rd), "w"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(rd.ok());
  EXPECT_FALSE(IsOpen(number));
  {
    // Takes over the number just freed; a second close by the old owner would now hit this
    // unrelated file, which the IsOpen check below would reveal.
    UniqueFd reused(open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(reused.get(), number) << "the lowest free number is taken again";
    rd.reset();  // the moved-from owner holds nothing to close
    EXPECT_TRUE(IsOpen(number));
  }

  int wr_number = wr.get();
  FILE *stream = FdOpen(std::move(wr), "w");
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(wr.ok());
  EXPECT_TRUE(IsOpen(wr_number));
  fclose(stream);
  EXPECT_FALSE(IsOpen(wr_number));
}

TEST(FdOpen, APopenRefusedForAFullTableLeavesNoDescriptorBehind) {
  TempRoot root;
  auto open_fds = [] {
    int count = 0;
    for (int fd = 0; fd < 1024; fd++) count += IsOpen(fd);
    return count;
  };
  // Counted once the root exists, so anything it holds is part of the baseline.
  int before = open_fds();
  std::vector<FILE *> streams;
  // The 33rd call should return null and end the loop; 64 only bounds it in case the table has no
  // limit.
  for (FILE *f; (f = cmd_popen("true")) != nullptr && streams.size() < 64;) streams.push_back(f);
  EXPECT_EQ(streams.size(), 32u) << "the runner keeps 32 streams";
  // An open stream costs the parent one descriptor, the read end; the refused call must add none.
  EXPECT_EQ(open_fds(), before + 32);
  for (FILE *f : streams) EXPECT_EQ(cmd_pclose(f), 0);
  EXPECT_EQ(open_fds(), before);
}
