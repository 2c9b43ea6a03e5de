// Sending to another process: frame bytes, data limits, failures, SIGPIPE.
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ipc.h"
#include "ipc_test_util.h"
#include "vzlog.h"

namespace {

class IpcSendTest : public testing::Test {
 protected:
  void SetUp() override { vz_log_init("ipc_test", 7); }
  // The registered id is process-wide, not part of the fixture, so without this a test that sends
  // before registering could find one left by an earlier test.
  void TearDown() override { ipc_unregister(); }
  TempRoot root_;
};

// Byte i is i * 7 + 1 modulo 256, so a long pattern holds every byte value. Byte 73 is 512 modulo
// 256, a zero, which exposes a copy that stops at NUL.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) s[i] = static_cast<char>(i * 7 + 1);
  return s;
}

TEST_F(IpcSendTest, FramesReachAnotherProcessByteForByte) {
  PeerProcess peer(root_, "record", IPC_ID_RELAYAGENT);
  ASSERT_TRUE(peer.ok());
  ipc_register(IPC_ID_LINKWARDEN);

  const std::string full = Pattern(IPC_DATA_MAX);
  struct Case {
    const char *data;
    int len;
    std::string expect_data;
  } cases[] = {
      {"hello", 5, "hello"},
      {nullptr, 100, ""},  // no data: header alone
      {"x", 0, ""},
      {"x", -5, ""},
      {full.data(), IPC_DATA_MAX, full},
  };
  int n = 0;
  for (const Case &c : cases) {
    // The id and parameters follow n, so a lost or reordered frame or swapped parameters fail the
    // checks below: case 2 goes out as 0x102, 2, -2.
    EXPECT_EQ(ipc_send(IPC_ID_RELAYAGENT, 0x100 + n, n, -n, c.data, c.len), 0) << n;
    // Placed between good sends: a frame with id 0x999 would land in got[2], where 0x102 is
    // expected.
    if (n == 1) {
      // Too long: refused before anything is sent.
      EXPECT_EQ(ipc_send(IPC_ID_RELAYAGENT, 0x999, 0, 0, full.data(), IPC_DATA_MAX + 1), 1);
    }
    n++;
  }
  ASSERT_TRUE(peer.WaitFrames(5));
  std::vector<Frame> got = peer.Received();
  ASSERT_EQ(got.size(), 5u);
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    // The len word counts the data carried, not the argument: null with 100 and "x" with -5 both
    // give a bare header, "hello" the header plus 5.
    EXPECT_EQ(got[i].len, IPC_HEADER_SIZE + static_cast<int>(cases[i].expect_data.size()));
    EXPECT_EQ(got[i].id, 0x100 + i);
    EXPECT_EQ(got[i].from, IPC_ID_LINKWARDEN);
    EXPECT_EQ(got[i].param1, i);
    EXPECT_EQ(got[i].param2, -i);
    EXPECT_EQ(got[i].data, cases[i].expect_data);
  }
  EXPECT_TRUE(LogHas(root_, "data len 3073 is larger than 3072\n"));
}

TEST_F(IpcSendTest, LaterSendsCarryANewId) {
  PeerProcess peer(root_, "record", 9);
  ASSERT_TRUE(peer.ok());
  ipc_register(65);
  ASSERT_EQ(ipc_send(9, 1, 0, 0, nullptr, 0), 0);
  ipc_register(66);
  ASSERT_EQ(ipc_send(9, 1, 0, 0, nullptr, 0), 0);
  ASSERT_TRUE(peer.WaitFrames(2));
  std::vector<Frame> got = peer.Received();
  EXPECT_EQ(got[0].from, 65);
  EXPECT_EQ(got[1].from, 66);
}

TEST_F(IpcSendTest, TooLongDataIsRefusedEvenWithoutDataOrId) {
  std::string data(IPC_DATA_MAX + 1, 'a');
  // No id is registered and this test starts no peer, so 1 instead of -1 shows that the length is
  // tested first.
  EXPECT_EQ(ipc_send(4, 1, 0, 0, nullptr, IPC_DATA_MAX + 1), 1);
  EXPECT_EQ(ipc_send(4, 1, 0, 0, data.data(), IPC_DATA_MAX + 1), 1);
  EXPECT_TRUE(LogHas(root_, "data len 3073 is larger than 3072\n"));
}

TEST_F(IpcSendTest, SendBeforeRegisterFailsWithoutALogLine) {
  PeerProcess peer(root_, "record", 9);
  ASSERT_TRUE(peer.ok());
  std::string before = LogText(root_);
  EXPECT_EQ(ipc_send(9, 1, 2, 3, "abc", 3), -1);
  EXPECT_EQ(LogText(root_), before);
  // Nothing reached the peer: the next good frame is its first.
  ipc_register(5);
  ASSERT_EQ(ipc_send(9, 7, 0, 0, nullptr, 0), 0);
  ASSERT_TRUE(peer.WaitFrames(1));
  EXPECT_EQ(peer.Received().size(), 1u);
  EXPECT_EQ(peer.Received()[0].id, 7);
}

// No socket file, a socket file nobody listens on, a plain file.
TEST_F(IpcSendTest, AbsentReceiverFailsSilently) {
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", root_.Host("/var/ipc/11").c_str());
  // bind creates the socket file and close leaves it behind, so 11 has a path but no listener.
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  close(stale);
  root_.Write("/var/ipc/12", "not a socket");

  ipc_register(4);
  std::string before = LogText(root_);
  for (int to : {10, 11, 12}) EXPECT_EQ(ipc_send(to, 1, 0, 0, "x", 1), -1) << to;
  EXPECT_EQ(LogText(root_), before);
}

// A receiver that closes every connection unread: writes that meet a closed
// peer fail with -1 and never raise SIGPIPE in the sender.
TEST_F(IpcSendTest, ClosingReceiverNeverKillsTheSender) {
  // Under the default action a SIGPIPE ends the test process; an inherited ignore would hide it.
  signal(SIGPIPE, SIG_DFL);
  PeerProcess peer(root_, "close", 8);
  ASSERT_TRUE(peer.ok());
  ipc_register(4);
  std::string data(IPC_DATA_MAX, 'z');
  int sent = 0;
  // Whether the peer closes before or after a write is a race, so one send would prove little.
  for (int i = 0; i < 2000; i++) {
    int rc = ipc_send(8, 1, i, 0, data.data(), static_cast<int>(data.size()));
    ASSERT_TRUE(rc == 0 || rc == -1) << rc;
    sent += rc == 0;
  }
  EXPECT_GT(sent, 0);
}

}  // namespace
