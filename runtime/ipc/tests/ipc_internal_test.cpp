// Inner parts: the frame writer and the per-connection frame reader.
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ipc_frame_reader.h"
#include "ipc_sender.h"
#include "ipc_test_util.h"

namespace {

TEST(IpcWriteFrame, ClosedPeerIsAFailureNotASignal) {
  signal(SIGPIPE, SIG_DFL);
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  close(sv[1]);
  std::string frame = MakeFrame(20, 1, 2, 3, 4, "");
  errno = 0;
  EXPECT_EQ(ipc_write_frame(sv[0], frame.data(), 20), -1);
  EXPECT_EQ(errno, EPIPE);
  close(sv[0]);
}

TEST(IpcReadFrame, HandsOverAWholeFrameAndClosesTheConnection) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  std::string frame = MakeFrame(23, 1, 2, 3, 4, "abc");
  ASSERT_EQ(ipc_write_frame(sv[1], frame.data(), 23), 0);
  Collector got;
  EXPECT_EQ(ipc_read_frame(UniqueFd(sv[0]), Collector::Handle, &got), 0);
  ASSERT_EQ(got.Count(), 1u);
  EXPECT_EQ(got.Frames()[0], frame);
  // The reader's end is closed: the sender sees a broken pipe.
  EXPECT_EQ(ipc_write_frame(sv[1], frame.data(), 23), -1);
  close(sv[1]);
}

}  // namespace
