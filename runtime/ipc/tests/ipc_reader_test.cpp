// The reader thread against raw frames written by hand.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ipc.h"
#include "ipc_test_util.h"
#include "vzlog.h"

namespace {

constexpr int kOwnId = 6;

class IpcReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    vz_log_init("ipc_test", 7);
    set_quitflag(0);
    ipc_register(kOwnId);
    ASSERT_EQ(ipc_run(Collector::Handle, &got_), 0);
  }
  void TearDown() override { ipc_unregister(); }

  // A good frame after a bad one shows the reader went on.
  void ExpectNextFrameDelivered(size_t count_before) {
    ASSERT_EQ(ipc_send(kOwnId, 0x77, 1, 2, "ok", 2), 0);
    ASSERT_TRUE(got_.WaitCount(count_before + 1));
    EXPECT_EQ(got_.Frames().back(), MakeFrame(22, 0x77, kOwnId, 1, 2, "ok"));
  }

  TempRoot root_;
  Collector got_;
};

TEST_F(IpcReaderTest, FrameLengthLimits) {
  const std::string big(IPC_DATA_MAX, 'q');
  struct Case {
    int len;
    std::string rest;  // what follows the length word
    bool delivered;
  } cases[] = {
      {IPC_FRAME_MAX, MakeFrame(0, 1, 2, 3, 4, big).substr(4), true},
      {IPC_HEADER_SIZE, MakeFrame(0, 1, 2, 3, 4, "").substr(4), true},
      {IPC_FRAME_MAX + 1, MakeFrame(0, 1, 2, 3, 4, big + "q").substr(4), false},
      {7, "abc", false},
      {8, "abcd", false},  // part of a header only
      {19, std::string(15, 'h'), false},
      {-1, std::string(16, 'h'), false},
  };
  size_t delivered = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.len);
    std::string frame(reinterpret_cast<const char *>(&c.len), 4);
    frame += c.rest;
    SendRaw(kOwnId, frame);
    if (c.delivered) {
      ASSERT_TRUE(got_.WaitCount(++delivered));
      EXPECT_EQ(got_.Frames().back(), frame);
    } else {
      EXPECT_TRUE(WaitLog(root_, "msg len failed: msg_len = " + std::to_string(c.len) + "\n"));
    }
  }
  EXPECT_EQ(got_.Count(), delivered);
  ExpectNextFrameDelivered(delivered);
}

TEST_F(IpcReaderTest, ShortLengthWordIsDropped) {
  SendRaw(kOwnId, "");
  EXPECT_TRUE(WaitLog(root_, "read len failed: read_len = 0\n"));
  SendRaw(kOwnId, std::string("\x30\x00", 2));
  EXPECT_TRUE(WaitLog(root_, "read len failed: read_len = 2\n"));
  ExpectNextFrameDelivered(0);
}

TEST_F(IpcReaderTest, PartialFrameIsDroppedAndTheReaderGoesOn) {
  SendRaw(kOwnId, MakeFrame(100, 1, 2, 3, 4, std::string(80, 'd')).substr(0, 30));
  EXPECT_TRUE(WaitLog(root_, "msg_len != read_len: msg_len = 96, read_len = 26\n"));
  EXPECT_EQ(got_.Count(), 0u);
  ExpectNextFrameDelivered(0);
}

// Split inside the length word and inside the body, with a pause between.
TEST_F(IpcReaderTest, FrameWrittenInPiecesIsDelivered) {
  const std::string frame = MakeFrame(30, 5, 6, 7, 8, "0123456789");
  size_t delivered = 0;
  for (size_t split : {2u, 12u}) {
    SCOPED_TRACE(split);
    UniqueFd fd = ConnectRaw(kOwnId);
    ASSERT_EQ(write(fd.get(), frame.data(), split), static_cast<ssize_t>(split));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_EQ(write(fd.get(), frame.data() + split, frame.size() - split),
              static_cast<ssize_t>(frame.size() - split));
    ASSERT_TRUE(got_.WaitCount(++delivered));
    EXPECT_EQ(got_.Frames().back(), frame);
  }
}

size_t Occurrences(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Silent connections are read beside each other: none delays a good sender,
// and each is dropped once its deadline has passed.
TEST_F(IpcReaderTest, SilentPeersNeitherDelayOthersNorStayForEver) {
  constexpr size_t kSilent = 40;
  const std::string dropped = "read len failed: read_len = -1\n";
  std::vector<UniqueFd> silent;
  for (size_t i = 0; i < kSilent; i++) silent.push_back(ConnectRaw(kOwnId));
  ASSERT_EQ(ipc_send(kOwnId, 0x55, 0, 0, nullptr, 0), 0);
  ASSERT_TRUE(got_.WaitCount(1));
  // Served before the first silent peer's deadline, not after all of theirs.
  EXPECT_EQ(Occurrences(LogText(root_), dropped), 0u);
  EXPECT_EQ(got_.Frames()[0], MakeFrame(20, 0x55, kOwnId, 0, 0, ""));

  char byte;
  for (const UniqueFd &fd : silent) EXPECT_EQ(read(fd.get(), &byte, 1), 0);  // closed by the reader
  // They were dropped within a second: the logger holds back that line
  // after its first 20.
  for (int waited = 0; Occurrences(LogText(root_), dropped) < 20 && waited < 300; waited++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Occurrences(LogText(root_), dropped), 20u);
  ExpectNextFrameDelivered(1);
}

// A peer that sends a byte now and then never gets its frame in, and other
// senders are served meanwhile.
TEST_F(IpcReaderTest, TricklingPeerIsDroppedAtItsDeadlineWhileOthersAreServed) {
  const std::string frame = MakeFrame(100, 1, 2, 3, 4, std::string(80, 't'));
  UniqueFd trickler = ConnectRaw(kOwnId);
  std::atomic<size_t> written{0};
  std::thread peer([&] {
    // At 40 ms a byte the frame would take 4 s: past the deadline.
    for (char c : frame) {
      if (send(trickler.get(), &c, 1, MSG_NOSIGNAL) != 1) return;
      written++;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  });
  while (written.load() < 8) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(ipc_send(kOwnId, 0x66, 1, 2, "x", 1), 0);
  ASSERT_TRUE(got_.WaitCount(1));
  EXPECT_FALSE(LogHas(root_, "msg_len != read_len: msg_len = 96"));

  EXPECT_TRUE(WaitLog(root_, "msg_len != read_len: msg_len = 96, read_len = "));
  peer.join();
  EXPECT_LT(written.load(), frame.size());  // the reader closed the connection
  EXPECT_EQ(got_.Count(), 1u);
  EXPECT_EQ(got_.Frames()[0], MakeFrame(21, 0x66, kOwnId, 1, 2, "x"));
}

// One frame per connection: bytes behind it are not read.
TEST_F(IpcReaderTest, BytesBeyondTheFrameAreIgnored) {
  const std::string frame = MakeFrame(24, 1, 2, 3, 4, "abcd");
  SendRaw(kOwnId, frame + "trailing junk");
  ASSERT_TRUE(got_.WaitCount(1));
  EXPECT_EQ(got_.Frames()[0], frame);
}

}  // namespace
