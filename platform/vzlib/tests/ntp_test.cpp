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

#include "sntp_packet.h"
#include "unique_fd.h"

namespace {

enum class Answer {
  kGood,
  kStrayThenGood,  // junk and a reply to someone else first
  kWrongMode,
  kKissOfDeath,
  kStratum16,
  kLeapAlarm,
  kOriginateMismatch,
  kZeroTransmit,
  kFromOtherPort,
  kSilence,
};

uint64_t UnixMicrosToNtp(int64_t micros) {
  uint64_t seconds = static_cast<uint64_t>(micros / 1000000 + sntp::kUnixEpochInNtp);
  uint64_t rest = static_cast<uint64_t>(micros % 1000000);
  uint64_t fraction = ((rest << 32) + 999999) / 1000000;
  return (seconds << 32) | (fraction & 0xffffffffu);
}

void PutU64(uint64_t v, uint8_t *p) {
  for (int i = 7; i >= 0; i--, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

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

// An SNTP server on 127.0.0.1 (a random port) that answers each request
// with the configured kind of reply carrying a fixed time.
class Responder {
 public:
  Responder(Answer answer, int64_t unix_us) : answer_(answer), time_(UnixMicrosToNtp(unix_us)) {
    sock_ = BoundUdp(&addr_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~Responder() {
    stop_ = true;
    thread_.join();
  }
  int port() const { return ntohs(addr_.sin_port); }
  int requests() const { return requests_; }
  uint8_t first_byte() const { return first_byte_; }
  size_t request_size() const { return request_size_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p = {sock_.get(), POLLIN, 0};
      if (poll(&p, 1, 20) != 1) continue;
      uint8_t req[128];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = recvfrom(sock_.get(), req, sizeof req, 0, reinterpret_cast<sockaddr *>(&from),
                           &len);
      if (n <= 0) continue;
      request_size_ = static_cast<size_t>(n);
      first_byte_ = req[0];
      requests_++;
      Reply(req, from);
    }
  }

  void Send(int fd, const uint8_t *data, size_t len, const sockaddr_in &to) {
    sendto(fd, data, len, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
  }

  void Reply(const uint8_t *req, const sockaddr_in &to) {
    uint8_t out[sntp::kPacketSize] = {};
    out[0] = (0 << 6) | (4 << 3) | 4;  // no leap warning, version 4, server
    out[1] = 2;                        // stratum
    memcpy(out + 24, req + 40, 8);     // originate = the client's transmit
    PutU64(time_, out + 32);           // receive
    PutU64(time_, out + 40);           // transmit
    switch (answer_) {
      case Answer::kGood: break;
      case Answer::kStrayThenGood: {
        uint8_t junk[12] = {1, 2, 3};
        Send(sock_.get(), junk, sizeof junk, to);
        uint8_t other[sntp::kPacketSize];
        memcpy(other, out, sizeof other);
        other[24] ^= 0xff;
        Send(sock_.get(), other, sizeof other, to);
        break;
      }
      case Answer::kWrongMode: out[0] = (4 << 3) | 3; break;
      case Answer::kKissOfDeath: out[1] = 0; memcpy(out + 12, "RATE", 4); break;
      case Answer::kStratum16: out[1] = 16; break;
      case Answer::kLeapAlarm: out[0] |= 3 << 6; break;
      case Answer::kOriginateMismatch: out[31] ^= 1; break;
      case Answer::kZeroTransmit: memset(out + 40, 0, 8); break;
      case Answer::kFromOtherPort: {
        UniqueFd other = BoundUdp(nullptr);
        Send(other.get(), out, sizeof out, to);
        return;
      }
      case Answer::kSilence: return;
    }
    Send(sock_.get(), out, sizeof out, to);
  }

  Answer answer_;
  uint64_t time_;
  UniqueFd sock_;
  sockaddr_in addr_{};
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<uint8_t> first_byte_{0};
  std::atomic<size_t> request_size_{0};
  std::thread thread_;
};

constexpr int64_t kFixedTime = 1700000000LL * 1000000 + 500000;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(VzNtp, GoodAnswerFillsTheSample) {
  for (Answer answer : {Answer::kGood, Answer::kStrayThenGood}) {
    Responder server(answer, kFixedTime);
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
  Responder server(Answer::kGood, kFixedTime);
  TimeSample sample;
  ASSERT_EQ(vz_ntp("localhost", server.port(), tv{1, 0}, &sample), 0);
  EXPECT_EQ(sample.tv_sec, 1700000000);
}

TEST(VzNtp, TimesOfTheNextNtpEraAndBeyond2038) {
  {
    // After 2036-02-07 the NTP seconds wrap to era 1.
    Responder server(Answer::kGood, 2100000000LL * 1000000);
    TimeSample sample;
    ASSERT_EQ(vz_ntp("127.0.0.1", server.port(), tv{1, 0}, &sample), 0);
    EXPECT_EQ(sample.tv_sec, 2100000000);
  }
  {
    // Not representable in the sample's 32-bit seconds.
    Responder server(Answer::kGood, 2200000000LL * 1000000);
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
    Responder server(c.answer, kFixedTime);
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
  EXPECT_EQ(sntp::NtpToUnixMicros(UnixMicrosToNtp(kFixedTime)), kFixedTime);
  EXPECT_EQ(sntp::NtpToUnixMicros((3908988800ull << 32) | 0x80000000u), kFixedTime);
  // Era 1 begins at 2036-02-07 06:28:16 UTC.
  EXPECT_EQ(sntp::NtpToUnixMicros(0), 2085978496LL * 1000000);
}
