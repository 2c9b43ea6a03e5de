// Feeds arbitrary frames, in a buffer of exactly their size, to the parser
// and to the probe's and the watch's decisions built on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "arp_frame.h"

namespace {

const unsigned char kOwnMac[kMacSize] = {0x02, 0, 0, 0, 0, 1};

void CheckDefence(const unsigned char *in, const ArpFields &fields) {
  unsigned char out[kArpFrameSize];
  if (!BuildArpDefence(in, out, kOwnMac, 0x1400A8C0)) {
    if (IsArpClaim(fields)) abort();
    return;
  }
  ArpFields sent;
  if (!ParseArpFrame(out, sizeof out, &sent)) abort();
  if (sent.nOperation != (fields.nOperation == kArpRequest ? kArpReply : kArpRequest)) abort();
  if (memcmp(out + kArpEthDest, fields.byEthSource, kMacSize) != 0) abort();
  if (memcmp(sent.bySenderMac, kOwnMac, kMacSize) != 0 || sent.nSenderIp != 0x1400A8C0) abort();
  if (sent.nTargetIp != fields.nSenderIp) abort();
  for (size_t i = 42; i < kArpFrameSize; ++i) {
    if (out[i] != 0) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::unique_ptr<unsigned char[]> frame(new unsigned char[size ? size : 1]);
  memcpy(frame.get(), data, size);
  ArpFields fields;
  bool parsed = ParseArpFrame(frame.get(), size, &fields);
  if (parsed != IsEthernetIpv4Arp(frame.get(), size)) abort();
  if (!parsed) return 0;
  if (size < kArpMinFrameSize) abort();
  if (ShowsAddressInUse(fields, fields.nSenderIp, fields.bySenderMac)) abort();
  if (ShowsAddressInUse(fields, fields.nSenderIp, kOwnMac) !=
      (IsArpClaim(fields) && memcmp(fields.bySenderMac, kOwnMac, kMacSize) != 0)) {
    abort();
  }
  CheckDefence(frame.get(), fields);
  return 0;
}
