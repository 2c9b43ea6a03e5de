// The utility library's SNTP query: one request, one checked answer.
#include "vzlib.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include "sntp_packet.h"
#include "unique_fd.h"

namespace {

int64_t MonotonicMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// A transmit timestamp nobody else can guess, so that only the server's
// answer to this request carries it back.
uint64_t RandomTransmit() {
  uint64_t value = 0;
  UniqueFd fd(open("/dev/urandom", O_RDONLY | O_CLOEXEC));
  if (!fd.ok() || read(fd.get(), &value, sizeof value) != static_cast<ssize_t>(sizeof value)) {
    value = static_cast<uint64_t>(MonotonicMicros()) * 0x9E3779B97F4A7C15ull ^
            static_cast<uint64_t>(getpid());
  }
  return value ? value : 1;
}

// A UDP socket connected to the server: the kernel then passes up only
// datagrams from the address and port we asked.
UniqueFd ConnectServer(const char *server, int port) {
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  char service[8];
  snprintf(service, sizeof service, "%d", port);
  addrinfo *found = nullptr;
  if (getaddrinfo(server, service, &hints, &found) != 0) return UniqueFd();
  UniqueFd sock;
  for (addrinfo *ai = found; ai; ai = ai->ai_next) {
    UniqueFd s(socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol));
    if (s.ok() && connect(s.get(), ai->ai_addr, ai->ai_addrlen) == 0) {
      sock = std::move(s);
      break;
    }
  }
  freeaddrinfo(found);
  return sock;
}

// Waits for the reply to `transmit` until the deadline. Datagrams that do
// not answer this request are passed over; an answer that is unusable ends
// the wait.
bool AwaitReply(int fd, uint64_t transmit, int64_t deadline, sntp::Reply *reply) {
  for (;;) {
    int64_t left_us = deadline - MonotonicMicros();
    if (left_us < 0) return false;
    int64_t left_ms = (left_us + 999) / 1000;
    pollfd p = {fd, POLLIN, 0};
    int r = poll(&p, 1, left_ms > INT_MAX ? INT_MAX : static_cast<int>(left_ms));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    uint8_t buf[512];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;  // e.g. ECONNREFUSED: nothing listens there
    }
    sntp::ReplyCheck check =
        sntp::CheckReply(buf, static_cast<size_t>(n), transmit, reply);
    if (check == sntp::ReplyCheck::kOk) return true;
    if (check != sntp::ReplyCheck::kShort && check != sntp::ReplyCheck::kNotOurs) return false;
  }
}

bool ValidTimeout(const tv &timeout, int64_t *micros) {
  if (timeout.tv_sec < 0 || timeout.tv_usec < 0 || timeout.tv_usec >= 1000000) return false;
  *micros = static_cast<int64_t>(timeout.tv_sec) * 1000000 + timeout.tv_usec;
  return true;
}

}  // namespace

extern "C" int vz_ntp(const char *server, int port, tv timeout, void *result) {
  int64_t wait_us;
  if (!server || !server[0] || port < 1 || port > 65535 || !result ||
      !ValidTimeout(timeout, &wait_us)) {
    return -1;
  }
  UniqueFd sock = ConnectServer(server, port);
  if (!sock.ok()) return -1;

  uint64_t transmit = RandomTransmit();
  uint8_t request[sntp::kPacketSize];
  sntp::BuildRequest(transmit, request);
  int64_t sent_at = MonotonicMicros();
  if (send(sock.get(), request, sizeof request, 0) != static_cast<ssize_t>(sizeof request)) {
    return -1;
  }
  sntp::Reply reply;
  if (!AwaitReply(sock.get(), transmit, sent_at + wait_us, &reply)) return -1;
  int64_t round_trip = MonotonicMicros() - sent_at;
  int uptime = vz_get_uptime_seconds();

  // The answer travelled about half of the round trip that the server did
  // not spend holding the request.
  int64_t held = sntp::NtpToUnixMicros(reply.transmit) - sntp::NtpToUnixMicros(reply.receive);
  int64_t delay = round_trip;
  if (reply.receive != 0 && held >= 0 && held <= round_trip) delay -= held;
  int64_t now_us = sntp::NtpToUnixMicros(reply.transmit) + delay / 2;
  if (now_us < 0 || now_us / 1000000 > INT32_MAX) return -1;

  TimeSample sample;
  sample.tv_sec = static_cast<int32_t>(now_us / 1000000);
  sample.tv_usec = static_cast<int32_t>(now_us % 1000000);
  sample.nUptime = uptime;
  memcpy(result, &sample, sizeof sample);
  return 0;
}
