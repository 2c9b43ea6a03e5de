#include "arp_frame.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

constexpr uint16_t kEthTypeArp = 0x0806;
constexpr uint16_t kHwEthernet = 1;
constexpr uint16_t kProtoIpv4 = 0x0800;

void Put16(unsigned char *frame, size_t offset, uint16_t value) {
  uint16_t net = htons(value);
  memcpy(frame + offset, &net, sizeof net);
}

uint16_t Get16(const unsigned char *frame, size_t offset) {
  uint16_t net;
  memcpy(&net, frame + offset, sizeof net);
  return ntohs(net);
}

}  // namespace

void BuildArpRequest(unsigned char frame[kArpFrameSize], uint32_t target, uint32_t sender,
                     const unsigned char mac[kMacSize]) {
  memset(frame, 0, kArpFrameSize);
  memset(frame + kArpEthDest, 0xff, kMacSize);
  memcpy(frame + kArpEthSource, mac, kMacSize);
  Put16(frame, kArpEthType, kEthTypeArp);
  Put16(frame, 14, kHwEthernet);
  Put16(frame, 16, kProtoIpv4);
  frame[kArpLengths] = kMacSize;
  frame[kArpLengths + 1] = 4;
  Put16(frame, kArpOperation, kArpRequest);
  memcpy(frame + kArpSenderMac, mac, kMacSize);
  memcpy(frame + kArpSenderIp, &sender, 4);
  memcpy(frame + kArpTargetIp, &target, 4);
}

bool IsEthernetIpv4Arp(const unsigned char *frame, size_t len) {
  return frame && len >= kArpMinFrameSize && Get16(frame, kArpEthType) == kEthTypeArp &&
         Get16(frame, 14) == kHwEthernet && Get16(frame, 16) == kProtoIpv4 &&
         frame[kArpLengths] == kMacSize && frame[kArpLengths + 1] == 4;
}

uint16_t ArpOperationOf(const unsigned char *frame) { return Get16(frame, kArpOperation); }

bool ParseArpFrame(const unsigned char *frame, size_t len, ArpFields *fields) {
  if (!fields || !IsEthernetIpv4Arp(frame, len)) return false;
  fields->nOperation = ArpOperationOf(frame);
  memcpy(fields->byEthSource, frame + kArpEthSource, kMacSize);
  memcpy(fields->bySenderMac, frame + kArpSenderMac, kMacSize);
  memcpy(&fields->nSenderIp, frame + kArpSenderIp, 4);
  memcpy(fields->byTargetMac, frame + kArpTargetMac, kMacSize);
  memcpy(&fields->nTargetIp, frame + kArpTargetIp, 4);
  return true;
}

bool IsArpClaim(const ArpFields &fields) {
  return fields.nOperation == kArpRequest || fields.nOperation == kArpReply;
}

bool ShowsAddressInUse(const ArpFields &fields, uint32_t probed,
                       const unsigned char mac[kMacSize]) {
  if (!IsArpClaim(fields) || memcmp(fields.bySenderMac, mac, kMacSize) == 0) return false;
  if (fields.nSenderIp == probed) return true;
  return fields.nSenderIp == 0 && fields.nOperation == kArpRequest && fields.nTargetIp == probed;
}

bool BuildArpDefence(const unsigned char *in, unsigned char out[kArpFrameSize],
                     const unsigned char mac[kMacSize], uint32_t own) {
  uint16_t op = ArpOperationOf(in);
  if (op != kArpRequest && op != kArpReply) return false;
  memset(out, 0, kArpFrameSize);
  memcpy(out + kArpEthType, in + kArpEthType, 8);
  memcpy(out + kArpEthSource, mac, kMacSize);
  memcpy(out + kArpSenderMac, mac, kMacSize);
  memcpy(out + kArpSenderIp, &own, 4);
  memcpy(out + kArpTargetIp, in + kArpSenderIp, 4);
  // Either way the frame goes to the host in conflict alone.
  memcpy(out + kArpEthDest, in + kArpEthSource, kMacSize);
  if (op == kArpRequest) {
    Put16(out, kArpOperation, kArpReply);
    memcpy(out + kArpTargetMac, in + kArpSenderMac, kMacSize);
  } else {
    Put16(out, kArpOperation, kArpRequest);
  }
  return true;
}
