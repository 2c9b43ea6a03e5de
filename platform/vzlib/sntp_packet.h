// SNTP (version 4) client packets: the request and the checks on a reply.
#ifndef PLATFORM_VZLIB_SNTP_PACKET_H
#define PLATFORM_VZLIB_SNTP_PACKET_H

#include <cstddef>
#include <cstdint>

namespace sntp {

constexpr size_t kPacketSize = 48;
constexpr uint8_t kModeClient = 3;
constexpr uint8_t kModeServer = 4;
constexpr uint8_t kVersion = 4;
constexpr uint8_t kLeapAlarm = 3;  // server clock not synchronised
// Seconds from 1900-01-01 (NTP era 0) to 1970-01-01.
constexpr int64_t kUnixEpochInNtp = 2208988800LL;

// A client request carrying `transmit` (any value the client can recognise
// again; it comes back as the reply's originate timestamp).
void BuildRequest(uint64_t transmit, uint8_t out[kPacketSize]);

enum class ReplyCheck {
  kOk,
  kShort,           // not an NTP packet
  kNotOurs,         // originate timestamp is not our transmit timestamp
  kNotServer,       // mode other than server
  kUnsynchronised,  // leap indicator says the server has no time
  kRefused,         // stratum 0 (kiss-o'-death) or above 15
  kNoTime,          // transmit timestamp 0
};

struct Reply {
  uint64_t receive;   // when the server got the request
  uint64_t transmit;  // when the server sent the reply
};

// Checks a datagram against the request that carried `our_transmit`.
ReplyCheck CheckReply(const uint8_t *data, size_t len, uint64_t our_transmit, Reply *out);

// An NTP timestamp as microseconds since 1970 (UTC); timestamps whose top
// bit is clear belong to era 1, which starts in 2036.
int64_t NtpToUnixMicros(uint64_t timestamp);

}  // namespace sntp

#endif
