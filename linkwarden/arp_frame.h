// The 60-byte Ethernet ARP frame that the probe sends and the conflict watch
// reads and answers: field offsets, building and parsing.
#ifndef LINKWARDEN_ARP_FRAME_H
#define LINKWARDEN_ARP_FRAME_H

#include <stddef.h>
#include <stdint.h>

constexpr size_t kArpFrameSize = 60;
// Ethernet header and an Ethernet/IPv4 ARP body; the padding may be missing.
constexpr size_t kArpMinFrameSize = 42;
constexpr size_t kMacSize = 6;

constexpr size_t kArpEthDest = 0;
constexpr size_t kArpEthSource = 6;
constexpr size_t kArpEthType = 12;
constexpr size_t kArpLengths = 18;
constexpr size_t kArpOperation = 20;
constexpr size_t kArpSenderMac = 22;
constexpr size_t kArpSenderIp = 28;
constexpr size_t kArpTargetMac = 32;
constexpr size_t kArpTargetIp = 38;

constexpr uint16_t kArpRequest = 1;
constexpr uint16_t kArpReply = 2;

// The fields of a received frame; addresses in network byte order.
struct ArpFields {
  uint16_t nOperation;
  unsigned char byEthSource[kMacSize];
  unsigned char bySenderMac[kMacSize];
  uint32_t nSenderIp;
  unsigned char byTargetMac[kMacSize];
  uint32_t nTargetIp;
};

// Addresses are IPv4 in network byte order, as inet_addr gives them.
void BuildArpRequest(unsigned char frame[kArpFrameSize], uint32_t target, uint32_t sender,
                     const unsigned char mac[kMacSize]);

// At least 42 bytes of ethertype 0x0806, Ethernet hardware, IPv4 protocol
// and the lengths 6 and 4.
bool IsEthernetIpv4Arp(const unsigned char *frame, size_t len);

// False for a frame that is no Ethernet/IPv4 ARP frame (fields untouched).
bool ParseArpFrame(const unsigned char *frame, size_t len, ArpFields *fields);

// A request or a reply: the only operations that say a host holds an address.
bool IsArpClaim(const ArpFields &fields);

// During a probe of probed from mac: another host uses the address (any
// request or reply from it) or probes it too (sender 0.0.0.0).
bool ShowsAddressInUse(const ArpFields &fields, uint32_t probed, const unsigned char mac[kMacSize]);

uint16_t ArpOperationOf(const unsigned char *frame);

// The defence against a frame of the host in conflict: a reply to its
// request, a request after its reply, both carrying our MAC and address and
// addressed to that host alone. False for any other operation (out untouched).
bool BuildArpDefence(const unsigned char *in, unsigned char out[kArpFrameSize],
                     const unsigned char mac[kMacSize], uint32_t own);

#endif
