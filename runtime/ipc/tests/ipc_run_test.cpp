// Becoming a receiver, leaving again, the quit flag and broadcasts.
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "ipc.h"
#include "proc_text.h"
#include "ipc_test_util.h"
#include "vzlog.h"

namespace {

// The IPC state is process-wide, so each test must leave it as it found it: no own id, no reader,
// quit flag 0. Tests register the id they need themselves.
class IpcRunTest : public testing::Test {
 protected:
  void SetUp() override {
    vz_log_init("ipc_test", 7);
    set_quitflag(0);
  }
  void TearDown() override {
    // Also fine after a test that started no reader, as the cancel and the close are then skipped.
    // It waits for a running handler, so got_ is not destroyed while one still uses it.
    ipc_unregister();
    set_quitflag(0);
  }
  bool Exists(const std::string &device_path) {
    struct stat st;
    return lstat(root_.Host(device_path).c_str(), &st) == 0;
  }
  TempRoot root_;
  Collector got_;
};

// Looks through the names of this process's threads. The kernel ends each name with a newline, so
// the comparison includes it.
bool ReaderThreadRuns() {
  DIR *dir = opendir("/proc/self/task");
  bool found = false;
  while (dirent *e = readdir(dir)) {
    if (ProcText(std::string("/proc/self/task/") + e->d_name + "/comm") == "IPCread_thread\n") {
      found = true;
    }
  }
  closedir(dir);
  return found;
}

// Both refusals, no valid id and no callback, come before ipc_run creates a socket, so the folder
// must stay empty.
TEST_F(IpcRunTest, RunWithoutIdFailsAndMakesNoFile) {
  EXPECT_EQ(ipc_run(Collector::Handle, &got_), -1);
  EXPECT_TRUE(LogHas(root_, "registe ipc failed"));
  ipc_register(0);
  EXPECT_EQ(ipc_run(Collector::Handle, &got_), -1);
  ipc_register(3);
  EXPECT_EQ(ipc_run(nullptr, nullptr), -1);
  DIR *dir = opendir(root_.Host("/var/ipc").c_str());
  // Skips the "." and ".." entries that readdir also returns.
  int entries = 0;
  while (dirent *e = readdir(dir)) entries += e->d_name[0] != '.';
  closedir(dir);
  EXPECT_EQ(entries, 0);
}

TEST_F(IpcRunTest, ListensOnAnOpenSocketAndNamesItsThread) {
  ipc_register(IPC_ID_TASKKEEPER);
  ASSERT_EQ(ipc_run(Collector::Handle, &got_), 0);
  struct stat st;
  ASSERT_EQ(stat(root_.Host("/var/ipc/6").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // The umask trims the mode bind gives the file, so the full 0777 shows that the chmod after it
  // took effect.
  EXPECT_EQ(st.st_mode & 0777, 0777u);
  // The thread names itself after it has started, possibly later than ipc_run returns, so this has
  // to be waited for. The "create thread" line is logged by ipc_run itself and needs no wait.
  EXPECT_TRUE(WaitFor(ReaderThreadRuns));
  EXPECT_TRUE(LogHas(root_, "ipc create thread sucess\n"));
  EXPECT_TRUE(WaitLog(root_, "This is ipc thread, thread id is "));
}

// What a crashed run leaves: a socket file nobody listens on.
TEST_F(IpcRunTest, StaleSocketFileDoesNotPreventBinding) {
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", root_.Host("/var/ipc/4").c_str());
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  // Closing a bound socket does not remove its file, and a second bind to an existing path fails
  // with EADDRINUSE. ipc_run gets past it by unlinking the path first.
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  close(stale);

  ipc_register(4);
  ASSERT_EQ(ipc_run(Collector::Handle, &got_), 0);
  ASSERT_EQ(ipc_send(4, 9, 0, 0, nullptr, 0), 0);
  EXPECT_TRUE(got_.WaitCount(1));
}

TEST_F(IpcRunTest, MissingSocketFolderIsCreatedWithoutAShell) {
  // Without the folder the first bind fails, so this goes through the retry in BindWithFolder.
  ASSERT_EQ(rmdir(root_.Host("/var/ipc").c_str()), 0);
  ipc_register(4);
  ASSERT_EQ(ipc_run(Collector::Handle, &got_), 0);
  EXPECT_EQ(root_.Read("/var/log/commands").find("mkdir"), std::string::npos);
  EXPECT_TRUE(Exists("/var/ipc/4"));
}

TEST_F(IpcRunTest, FolderThatCannotBeMadeFailsTheBind) {
  ASSERT_EQ(rmdir(root_.Host("/var/ipc").c_str()), 0);
  root_.Write("/var/ipc", "a file where the folder belongs");
  ipc_register(4);
  EXPECT_EQ(ipc_run(Collector::Handle, &got_), -1);
  // The reason comes from the second bind. ipc_run saves errno before its clean-up, whose own
  // calls could overwrite it.
  EXPECT_TRUE(LogHas(root_, "bind failed: Not a directory"));
}

// sun_path holds 108 bytes: a deep device root must not be cut to another path.
TEST_F(IpcRunTest, SocketPathTooLongForTheAddressIsRefused) {
  // The folder name and "/var/ipc/4" already take 111 bytes with the slash between them, whatever
  // the length of the root before them.
  std::string deep = root_.path() + "/" + std::string(100, 'd');
  ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  setenv("DEVICE_ROOT", deep.c_str(), 1);
  ipc_register(4);
  int run = ipc_run(Collector::Handle, &got_);
  // The failed ipc_run leaves the own id at 4, so this send gets past the id check and fails on
  // the address instead.
  int send = ipc_send(4, 1, 0, 0, nullptr, 0);
  std::ifstream log(deep + "/var/log/messages");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // The root is put back before the checks, so that TearDown and later tests do not run under the
  // deep one.
  setenv("DEVICE_ROOT", root_.path().c_str(), 1);
  EXPECT_EQ(run, -1);
  EXPECT_EQ(send, -1);
  EXPECT_NE(text.find("bind failed: File name too long"), std::string::npos);
}

TEST_F(IpcRunTest, UnregisterStopsReadingAndLeavesTheFile) {
  ipc_register(4);
  ASSERT_EQ(ipc_run(Collector::Handle, &got_), 0);
  ASSERT_TRUE(WaitFor(ReaderThreadRuns));
  EXPECT_EQ(ipc_unregister(), 0);
  EXPECT_TRUE(LogHas(root_, "leave thread\n"));
  EXPECT_TRUE(Exists("/var/ipc/4"));
  // The cancel takes effect when the reader is in its poll, and nobody joins the thread, so it may
  // outlive ipc_unregister for a moment.
  EXPECT_TRUE(WaitFor([] { return !ReaderThreadRuns(); }));
  EXPECT_EQ(ipc_send(4, 1, 0, 0, nullptr, 0), -1);  // the own id is gone
  // A new own id gets the next send past the id check, so that it fails at the connect: the file
  // is still there but its listening socket is closed.
  ipc_register(5);
  EXPECT_EQ(ipc_send(4, 1, 0, 0, nullptr, 0), -1);  // nobody listens
  EXPECT_EQ(got_.Count(), 0u);
}

// The reader tests the flag between connections: it handles the connection
// it waited for, then ends.
// The handler that runs while ipc_unregister is called ends before it
// returns, so the caller may free what the user pointer holds.
TEST_F(IpcRunTest, UnregisterWaitsForARunningHandler) {
  struct Slow {
    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};
  } slow;
  ipc_register(4);
  ASSERT_EQ(ipc_run(
                [](ipc_msg *, void *user) {
                  auto *s = static_cast<Slow *>(user);
                  s->entered.store(true);
                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
                  s->left.store(true);
                },
                &slow),
            0);
  ASSERT_EQ(ipc_send(4, 1, 0, 0, nullptr, 0), 0);
  // Unregistering before the handler has begun could return without waiting for it. Once entered
  // is set, the reader holds mHandler.
  ASSERT_TRUE(WaitFor([&] { return slow.entered.load(); }));
  EXPECT_EQ(ipc_unregister(), 0);
  // Checked without waiting: ipc_unregister gets mHandler only after the handler has returned, and
  // left is set before that.
  EXPECT_TRUE(slow.left.load());
}

TEST_F(IpcRunTest, QuitFlagEndsTheReaderAfterOneMoreConnection) {
  EXPECT_EQ(get_quitflag(), 0);
  ipc_register(4);
  ASSERT_EQ(ipc_run(Collector::Handle, &got_), 0);
  ASSERT_TRUE(WaitFor(ReaderThreadRuns));
  // Setting the flag wakes nobody: with no connection pending the reader polls without a time-out.
  // The send below ends that wait, and the flag is tested after its frame was handled.
  set_quitflag(1);
  EXPECT_EQ(get_quitflag(), 1);
  ASSERT_EQ(ipc_send(4, 1, 0, 0, nullptr, 0), 0);
  ASSERT_TRUE(got_.WaitCount(1));
  EXPECT_TRUE(WaitFor([] { return !ReaderThreadRuns(); }));
  // The connect still succeeds because the listening socket stays open until ipc_unregister, even
  // with no thread taking connections.
  ASSERT_EQ(ipc_send(4, 2, 0, 0, nullptr, 0), 0);  // queued, never read
  EXPECT_EQ(got_.Count(), 1u);
}

TEST_F(IpcRunTest, BroadcastReachesIdsOneTo203AndTheSender) {
  // The loop stops before IPC_BROADCAST_END, so this peer has the last id served and the next one
  // the first id left out.
  PeerProcess last(root_, "record", IPC_BROADCAST_END - 1);
  PeerProcess beyond(root_, "record", IPC_BROADCAST_END);
  ASSERT_TRUE(last.ok() && beyond.ok());
  ipc_register(1);
  ASSERT_EQ(ipc_run(Collector::Handle, &got_), 0);

  EXPECT_EQ(ipc_broadcast(0x42, 5, 6, "all", 3), 0);
  // The sender's own id 1 lies in the range, so it receives its own broadcast.
  ASSERT_TRUE(got_.WaitCount(1));
  EXPECT_EQ(got_.Frames()[0], MakeFrame(23, 0x42, 1, 5, 6, "all"));
  ASSERT_TRUE(last.WaitFrames(1));
  EXPECT_EQ(last.Received()[0].data, "all");
  // The id beyond the range gets only what is sent to it directly.
  ASSERT_EQ(ipc_send(IPC_BROADCAST_END, 0x43, 0, 0, nullptr, 0), 0);
  ASSERT_TRUE(beyond.WaitFrames(1));
  // The direct message was sent after the broadcast ended, so a stray broadcast frame would be
  // expected ahead of it and make the count 2.
  ASSERT_EQ(beyond.Received().size(), 1u);
  EXPECT_EQ(beyond.Received()[0].id, 0x43);
}

TEST_F(IpcRunTest, BroadcastReturnsZeroWhenEverySendFails) {
  EXPECT_EQ(ipc_broadcast(1, 0, 0, nullptr, 0), 0);  // no id
  ipc_register(1);
  EXPECT_EQ(ipc_broadcast(1, 0, 0, nullptr, 0), 0);  // nobody listens
  // The length is checked before anything else, and ipc_send returns 1 here instead of -1. The
  // broadcast ignores either result.
  EXPECT_EQ(ipc_broadcast(1, 0, 0, nullptr, IPC_DATA_MAX + 1), 0);
}

TEST_F(IpcRunTest, VersionBanner) {
  ipc_show_version();
  EXPECT_TRUE(LogHas(root_, "Init libipc, Version 1.0.0.24, Build at "));
}

}  // namespace
