// Inner parts: the frame writer and the per-connection frame reader.
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "ipc_frame_reader.h"
#include "ipc_sender.h"
#include "ipc_test_util.h"
#include "vzlog.h"

namespace {

TEST(IpcWriteFrame, ClosedPeerIsAFailureNotASignal) {
  // With the default action a SIGPIPE would kill the test process, so reaching the checks shows
  // that none was raised.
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

// The reader gets one end of a socket pair and the test plays the peer on the other. Time is
// handed in from now_, so deadlines are checked without sleeping.
class IpcFrameReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    vz_log_init("ipc_test", 7);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv_), 0);
    // The reader owns sv_[0] from here on, which is why TearDown closes only the peer's end.
    reader_.emplace(UniqueFd(sv_[0]), now_);
  }
  void TearDown() override { close(sv_[1]); }
  void Write(const std::string &bytes) {
    ASSERT_EQ(write(sv_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  TempRoot root_;
  int sv_[2] = {-1, -1};
  IpcClock::time_point now_ = IpcClock::now();
  // Optional because the socket it takes over exists only once SetUp has run.
  std::optional<IpcFrameReader> reader_;
};

TEST_F(IpcFrameReaderTest, HandsOverAWholeFrameAndClosesTheConnection) {
  std::string frame = MakeFrame(23, 1, 2, 3, 4, "abc");
  Write(frame);
  ASSERT_EQ(reader_->Receive(now_), IpcFrameReader::Step::kWhole);
  IpcFramePtr msg = reader_->TakeFrame();
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(msg.get()), 23), frame);
  // The reader's end is closed: the sender sees a broken pipe.
  EXPECT_EQ(ipc_write_frame(sv_[1], frame.data(), 23), -1);
}

// The deadline runs from the first byte; pieces inside it make a frame.
TEST_F(IpcFrameReaderTest, DeadlineStartsWithTheFirstByte) {
  EXPECT_EQ(reader_->deadline(), now_ + kIpcFrameDeadline);
  // Nothing was sent, so this receive leaves the deadline where the constructor put it.
  ASSERT_EQ(reader_->Receive(now_), IpcFrameReader::Step::kWaiting);
  const std::string frame = MakeFrame(21, 1, 2, 3, 4, "z");
  const IpcClock::time_point later = now_ + std::chrono::milliseconds(700);
  Write(frame.substr(0, 3));
  // Three bytes do not even fill the length word, yet they move the deadline from now_ + 1 s to
  // now_ + 1.7 s.
  ASSERT_EQ(reader_->Receive(later), IpcFrameReader::Step::kWaiting);
  EXPECT_EQ(reader_->deadline(), later + kIpcFrameDeadline);
  Write(frame.substr(3, 10));
  // Now 13 of 21 bytes are in. Only a receive that starts from zero bytes sets the deadline, so it
  // stays.
  ASSERT_EQ(reader_->Receive(later + std::chrono::milliseconds(500)), IpcFrameReader::Step::kWaiting);
  EXPECT_EQ(reader_->deadline(), later + kIpcFrameDeadline);
  Write(frame.substr(13));
  EXPECT_EQ(reader_->Receive(later), IpcFrameReader::Step::kWhole);
}

// The first byte of 257 (0x101) is 1: one byte got is not a whole frame.
TEST_F(IpcFrameReaderTest, LengthWordInPiecesIsWaitedFor) {
  // 20 header bytes and 237 of data. Judged after its first byte, the length would be 1 and the
  // frame refused as too short.
  const std::string frame = MakeFrame(257, 1, 2, 3, 4, std::string(237, 'p'));
  Write(frame.substr(0, 1));
  ASSERT_EQ(reader_->Receive(now_), IpcFrameReader::Step::kWaiting);
  Write(frame.substr(1));
  // One call finishes the length word and goes on to the body, as Receive loops until the frame is
  // whole or the socket is empty.
  ASSERT_EQ(reader_->Receive(now_), IpcFrameReader::Step::kWhole);
  IpcFramePtr msg = reader_->TakeFrame();
  ASSERT_TRUE(msg);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(msg.get()), 257), frame);
}

TEST_F(IpcFrameReaderTest, ExpiredFrameIsDroppedWithWhatWasGot) {
  // The header claims 40 bytes but 9 are sent: the length word and 5 more. The log leaves the word
  // out of both numbers, hence 36 and 5.
  Write(MakeFrame(40, 1, 2, 3, 4, "").substr(0, 9));
  ASSERT_EQ(reader_->Receive(now_), IpcFrameReader::Step::kWaiting);
  EXPECT_EQ(reader_->Expire(), IpcFrameReader::Step::kDropped);
  EXPECT_TRUE(LogHas(root_, "msg_len != read_len: msg_len = 36, read_len = 5\n"));
  // Drop freed the buffer, so a half-filled frame cannot be taken.
  EXPECT_FALSE(reader_->TakeFrame());
}

}  // namespace
