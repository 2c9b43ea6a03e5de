#include "fake_sntp_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

namespace {

constexpr size_t kPacketSize = 48;
constexpr int64_t kUnixEpochInNtp = 2208988800LL;

void PutU64(uint64_t v, uint8_t *p) {
  for (int i = 7; i >= 0; i--, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

UniqueFd BoundUdp(const char *address, int port, sockaddr_in *addr, bool *bound) {
  UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, address, &a.sin_addr);
  bool ok = fd.ok() && bind(fd.get(), reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  socklen_t len = sizeof a;
  if (ok) getsockname(fd.get(), reinterpret_cast<sockaddr *>(&a), &len);
  if (addr) *addr = a;
  if (bound) *bound = ok;
  return fd;
}

void Send(int fd, const uint8_t *data, size_t len, const sockaddr_in &to) {
  sendto(fd, data, len, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

}  // namespace

uint64_t FakeSntpServer::UnixMicrosToNtp(int64_t micros) {
  uint64_t seconds = static_cast<uint64_t>(micros / 1000000 + kUnixEpochInNtp);
  uint64_t rest = static_cast<uint64_t>(micros % 1000000);
  uint64_t fraction = ((rest << 32) + 999999) / 1000000;
  return (seconds << 32) | (fraction & 0xffffffffu);
}

FakeSntpServer::FakeSntpServer(const char *address, int port, Answer answer, int64_t unix_us)
    : answer_(answer), time_(UnixMicrosToNtp(unix_us)) {
  sock_ = BoundUdp(address, port, &addr_, &bound_);
  thread_ = std::thread([this] { Serve(); });
}

FakeSntpServer::~FakeSntpServer() {
  stop_ = true;
  thread_.join();
}

void FakeSntpServer::set_time(int64_t unix_us) { time_ = UnixMicrosToNtp(unix_us); }

void FakeSntpServer::Serve() {
  while (!stop_) {
    pollfd p = {sock_.get(), POLLIN, 0};
    if (poll(&p, 1, 20) != 1) continue;
    uint8_t req[128];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n =
        recvfrom(sock_.get(), req, sizeof req, 0, reinterpret_cast<sockaddr *>(&from), &len);
    if (n <= 0) continue;
    request_size_ = static_cast<size_t>(n);
    first_byte_ = req[0];
    requests_++;
    if (static_cast<size_t>(n) >= kPacketSize) Reply(req, from);
  }
}

void FakeSntpServer::Reply(const uint8_t *req, const sockaddr_in &to) {
  uint8_t out[kPacketSize] = {};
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
      uint8_t other[kPacketSize];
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
      UniqueFd other = BoundUdp("127.0.0.1", 0, nullptr, nullptr);
      Send(other.get(), out, sizeof out, to);
      return;
    }
    case Answer::kSilence: return;
  }
  Send(sock_.get(), out, sizeof out, to);
}
