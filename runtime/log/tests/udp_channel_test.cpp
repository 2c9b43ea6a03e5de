#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>

#include "escape_cases.h"
#include "unique_fd.h"
#include "vzlog.h"

namespace {

// A UDP receiver on 127.0.0.1 with a port of its own.
class UdpReceiver {
 public:
  UdpReceiver() : sock_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(sock_.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(sock_.get(), reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    timeval timeout = {2, 0};
    setsockopt(sock_.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  int port() const { return port_; }
  // One datagram as received, "" after the time-out.
  std::string Receive() {
    char buf[8192];
    ssize_t n = recv(sock_.get(), buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }

 private:
  UniqueFd sock_;
  int port_ = 0;
};

class UdpChannelTest : public ::testing::Test {
 protected:
  // Starts every test with the channel's socket closed.
  void SetUp() override {
    vz_log_init("udp", 6);
    vz_log_deinit();
  }
  UdpReceiver receiver_;
};

TEST_F(UdpChannelTest, SendsTextWithItsNulAsOneDatagram) {
  ASSERT_EQ(vz_log_udp_init("127.0.0.1", receiver_.port()), 0);
  EXPECT_EQ(vz_log_udp_init("127.0.0.1", receiver_.port()), 0);
  EXPECT_EQ(vz_log_udp_send("abc"), 4);
  EXPECT_EQ(receiver_.Receive(), std::string("abc", 4));

  vz_log_udp_printf("n=%d", 7);
  vz_log_udp_printf("%s", "");
  vz_log_udp_printf("last");
  EXPECT_EQ(receiver_.Receive(), std::string("n=7", 4));
  EXPECT_EQ(receiver_.Receive(), std::string("", 1));
  EXPECT_EQ(receiver_.Receive(), std::string("last", 5));
}

TEST_F(UdpChannelTest, PrintfCutsTextAt4095Characters) {
  ASSERT_EQ(vz_log_udp_init("127.0.0.1", receiver_.port()), 0);
  std::string text(5000, 'u');
  vz_log_udp_printf("%s", text.c_str());
  EXPECT_EQ(receiver_.Receive(), text.substr(0, 4095) + '\0');
}

TEST_F(UdpChannelTest, RefusesBadArgumentsAndClosedSocket) {
  EXPECT_EQ(vz_log_udp_init(nullptr, 514), -1);
  EXPECT_EQ(vz_log_udp_init("127.0.0.1", 0), -1);
  EXPECT_EQ(vz_log_udp_init("127.0.0.1", -5), -1);
  EXPECT_EQ(vz_log_udp_send("closed"), -1);

  ASSERT_EQ(vz_log_udp_init("127.0.0.1", receiver_.port()), 0);
  EXPECT_EQ(vz_log_udp_send(nullptr), -1);
}

TEST_F(UdpChannelTest, DeinitClosesSocketAndInitOpensItAgain) {
  ASSERT_EQ(vz_log_udp_init("127.0.0.1", receiver_.port()), 0);
  vz_log_init("udp", 6);
  vz_log_deinit();
  EXPECT_EQ(vz_log_udp_send("gone"), -1);

  ASSERT_EQ(vz_log_udp_init("127.0.0.1", receiver_.port()), 0);
  EXPECT_EQ(vz_log_udp_send("back"), 5);
  EXPECT_EQ(receiver_.Receive(), std::string("back", 5));
}

// Texts from a format and texts handed to the sender are escaped alike.
TEST_F(UdpChannelTest, ControlBytesAreEscapedByteForByte) {
  ASSERT_EQ(vz_log_udp_init("127.0.0.1", receiver_.port()), 0);
  for (const EscapeCase &c : EscapeCases()) {
    SCOPED_TRACE(c.name);
    vz_log_udp_printf("%s", c.text.c_str());
    EXPECT_EQ(receiver_.Receive(), c.carried + '\0');
    EXPECT_EQ(vz_log_udp_send(c.text.c_str()), static_cast<int>(c.carried.size() + 1));
    EXPECT_EQ(receiver_.Receive(), c.carried + '\0');
  }
  // Cut at 4095 before an escape that does not fit whole.
  const std::string text = std::string(4093, 'c') + "\x01";
  vz_log_udp_printf("%s", text.c_str());
  EXPECT_EQ(receiver_.Receive(), std::string(4093, 'c') + '\0');
  EXPECT_EQ(vz_log_udp_send(text.c_str()), 4094);
  EXPECT_EQ(receiver_.Receive(), std::string(4093, 'c') + '\0');
}

TEST_F(UdpChannelTest, PrintfHoldsBackACallSiteThatFiresTooOften) {
  ASSERT_EQ(vz_log_udp_init("127.0.0.1", receiver_.port()), 0);
  for (int i = 0; i < 25; i++) vz_log_udp_printf("burst %d", i);
  vz_log_udp_printf("other");
  for (int i = 0; i < 20; i++) EXPECT_EQ(receiver_.Receive(), "burst " + std::to_string(i) + '\0');
  EXPECT_EQ(receiver_.Receive(), std::string("other", 6));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  vz_log_udp_printf("burst %d", 25);
  EXPECT_EQ(receiver_.Receive(), std::string("5 similar lines suppressed", 27));
  EXPECT_EQ(receiver_.Receive(), std::string("burst 25", 9));
}

}  // namespace
