#include "vzlib.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "fake_sntp_server.h"
#include "sntp_packet.h"
#include "unique_fd.h"

namespace {

using Answer = FakeSntpServer::Answer;

UniqueFd BoundUdp(sockaddr_in *addr) {
  UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd.get(), reinterpret_cast<sockaddr *>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd.get(), reinterpret_cast<sockaddr *>(&a), &len);
  if (addr) *addr = a;
  return fd;
}

constexpr int64_t kFixedTime = 1700000000LL * 1000000 + 500000;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(VzNtp, GoodAnswerFillsTheSample) {
  for (Answer answer : {Answer::kGood, Answer::kStrayThenGood}) {
    FakeSntpServer server("127.0.0.1", 0, answer, kFixedTime);
    TimeSample sample;
    memset(&sample, 0xff, sizeof sample);
    ASSERT_EQ(vz_ntp("127.0.0.1", server.port(), tv{1, 0}, &sample), 0);
    EXPECT_EQ(sample.tv_sec, 1700000000);
    EXPECT_GE(sample.tv_usec, 500000);  // plus half the (tiny) trip back
    EXPECT_LT(sample.tv_usec, 600000);
    EXPECT_NEAR(sample.nUptime, vz_get_uptime_seconds(), 1);
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(server.request_size(), sntp::kPacketSize);
    EXPECT_EQ(server.first_byte(), 0x23);  // version 4, client
  }
}

TEST(VzNtp, HostNameIsResolved) {
  FakeSntpServer server("127.0.0.1", 0, Answer::kGood, kFixedTime);
  TimeSample sample;
  ASSERT_EQ(vz_ntp("localhost", server.port(), tv{1, 0}, &sample), 0);
  EXPECT_EQ(sample.tv_sec, 1700000000);
}

TEST(VzNtp, TimesOfTheNextNtpEraAndBeyond2038) {
  {
    // After 2036-02-07 the NTP seconds wrap to era 1.
    FakeSntpServer server("127.0.0.1", 0, Answer::kGood, 2100000000LL * 1000000);
    TimeSample sample;
    ASSERT_EQ(vz_ntp("127.0.0.1", server.port(), tv{1, 0}, &sample), 0);
    EXPECT_EQ(sample.tv_sec, 2100000000);
  }
  {
    // Not representable in the sample's 32-bit seconds.
    FakeSntpServer server("127.0.0.1", 0, Answer::kGood, 2200000000LL * 1000000);
    TimeSample sample;
    EXPECT_EQ(vz_ntp("127.0.0.1", server.port(), tv{1, 0}, &sample), -1);
  }
}

TEST(VzNtp, UnusableAnswersAreRefused) {
  struct Case {
    Answer answer;
    bool ends_at_once;  // the server's own answer, refused without waiting
  } cases[] = {
      {Answer::kWrongMode, true},          {Answer::kKissOfDeath, true},
      {Answer::kStratum16, true},          {Answer::kLeapAlarm, true},
      {Answer::kZeroTransmit, true},       {Answer::kOriginateMismatch, false},
      {Answer::kFromOtherPort, false},     {Answer::kSilence, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    FakeSntpServer server("127.0.0.1", 0, c.answer, kFixedTime);
    TimeSample sample = {7, 7, 7};
    tv timeout = c.ends_at_once ? tv{3, 0} : tv{0, 300000};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(vz_ntp("127.0.0.1", server.port(), timeout, &sample), -1);
    double took = SecondsSince(start);
    if (c.ends_at_once) {
      EXPECT_LT(took, 2.0);
    } else {
      EXPECT_GE(took, 0.29);
      EXPECT_LT(took, 2.0);
    }
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(sample.tv_sec, 7);  // untouched
  }
}

TEST(VzNtp, NoServerOrBadArguments) {
  sockaddr_in addr;
  int closed_port;
  {
    UniqueFd fd = BoundUdp(&addr);
    closed_port = ntohs(addr.sin_port);
  }
  TimeSample sample;
  EXPECT_EQ(vz_ntp("127.0.0.1", closed_port, tv{1, 0}, &sample), -1);
  EXPECT_EQ(vz_ntp(nullptr, 123, tv{1, 0}, &sample), -1);
  EXPECT_EQ(vz_ntp("", 123, tv{1, 0}, &sample), -1);
  EXPECT_EQ(vz_ntp("127.0.0.1", 0, tv{1, 0}, &sample), -1);
  EXPECT_EQ(vz_ntp("127.0.0.1", 65536, tv{1, 0}, &sample), -1);
  EXPECT_EQ(vz_ntp("127.0.0.1", closed_port, tv{-1, 0}, &sample), -1);
  EXPECT_EQ(vz_ntp("127.0.0.1", closed_port, tv{0, 1000000}, &sample), -1);
  EXPECT_EQ(vz_ntp("127.0.0.1", closed_port, tv{1, 0}, nullptr), -1);
}

TEST(SntpPacket, TimestampConversion) {
  EXPECT_EQ(sntp::NtpToUnixMicros(static_cast<uint64_t>(sntp::kUnixEpochInNtp) << 32), 0);
  EXPECT_EQ(sntp::NtpToUnixMicros(FakeSntpServer::UnixMicrosToNtp(kFixedTime)), kFixedTime);
  EXPECT_EQ(sntp::NtpToUnixMicros((3908988800ull << 32) | 0x80000000u), kFixedTime);
  // Era 1 begins at 2036-02-07 06:28:16 UTC.
  EXPECT_EQ(sntp::NtpToUnixMicros(0), 2085978496LL * 1000000);
}
