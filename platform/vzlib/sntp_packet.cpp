#include "sntp_packet.h"

#include <cstring>

namespace sntp {
namespace {

constexpr size_t kOffReceive = 32;
constexpr size_t kOffTransmit = 40;
constexpr size_t kOffOriginate = 24;
constexpr int64_t kEraSeconds = 1LL << 32;

uint64_t ReadU64(const uint8_t *p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) v = (v << 8) | p[i];
  return v;
}

void WriteU64(uint64_t v, uint8_t *p) {
  for (int i = 7; i >= 0; i--) {
    p[i] = static_cast<uint8_t>(v & 0xff);
    v >>= 8;
  }
}

}  // namespace

void BuildRequest(uint64_t transmit, uint8_t out[kPacketSize]) {
  memset(out, 0, kPacketSize);
  out[0] = static_cast<uint8_t>((kVersion << 3) | kModeClient);
  WriteU64(transmit, out + kOffTransmit);
}

ReplyCheck CheckReply(const uint8_t *data, size_t len, uint64_t our_transmit, Reply *out) {
  if (!data || len < kPacketSize) return ReplyCheck::kShort;
  if (ReadU64(data + kOffOriginate) != our_transmit) return ReplyCheck::kNotOurs;
  uint8_t leap = data[0] >> 6;
  uint8_t mode = data[0] & 0x7;
  uint8_t stratum = data[1];
  if (mode != kModeServer) return ReplyCheck::kNotServer;
  if (leap == kLeapAlarm) return ReplyCheck::kUnsynchronised;
  if (stratum == 0 || stratum > 15) return ReplyCheck::kRefused;
  uint64_t transmit = ReadU64(data + kOffTransmit);
  if (transmit == 0) return ReplyCheck::kNoTime;
  if (out) {
    out->receive = ReadU64(data + kOffReceive);
    out->transmit = transmit;
  }
  return ReplyCheck::kOk;
}

int64_t NtpToUnixMicros(uint64_t timestamp) {
  int64_t seconds = static_cast<int64_t>(timestamp >> 32);
  if (!(timestamp >> 63)) seconds += kEraSeconds;
  uint64_t fraction = timestamp & 0xffffffffu;
  int64_t micros = static_cast<int64_t>((fraction * 1000000u) >> 32);
  return (seconds - kUnixEpochInNtp) * 1000000 + micros;
}

}  // namespace sntp
