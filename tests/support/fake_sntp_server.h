// An SNTP server of the test's own: a UDP socket on an IPv4 address (port 0
// picks a free one) and a thread that answers each request with a fixed
// time, in the kind of reply the test asks for.
#ifndef TESTS_SUPPORT_FAKE_SNTP_SERVER_H
#define TESTS_SUPPORT_FAKE_SNTP_SERVER_H

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "unique_fd.h"

class FakeSntpServer {
 public:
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

  FakeSntpServer(const char *address, int port, Answer answer, int64_t unix_us);
  ~FakeSntpServer();
  FakeSntpServer(const FakeSntpServer &) = delete;
  FakeSntpServer &operator=(const FakeSntpServer &) = delete;

  bool bound() const { return bound_; }
  int port() const { return ntohs(addr_.sin_port); }
  int requests() const { return requests_; }
  uint8_t first_byte() const { return first_byte_; }
  size_t request_size() const { return request_size_; }
  void set_time(int64_t unix_us);

  // An NTP timestamp of microseconds since 1970.
  static uint64_t UnixMicrosToNtp(int64_t micros);

 private:
  void Serve();
  void Reply(const uint8_t *req, const sockaddr_in &to);

  Answer answer_;
  std::atomic<uint64_t> time_;
  UniqueFd sock_;
  sockaddr_in addr_{};
  bool bound_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<uint8_t> first_byte_{0};
  std::atomic<size_t> request_size_{0};
  std::thread thread_;
};

#endif
