// The 60-byte Ethernet ARP frame that the probe sends and the conflict watch
// reads and answers: field offsets, building and checks.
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

// Addresses are IPv4 in network byte order, as inet_addr gives them.
void BuildArpRequest(unsigned char frame[kArpFrameSize], uint32_t target, uint32_t sender,
                     const unsigned char mac[kMacSize]);

// At least 42 bytes of ethertype 0x0806, Ethernet hardware, IPv4 protocol
// and the lengths 6 and 4.
bool IsEthernetIpv4Arp(const unsigned char *frame, size_t len);

uint16_t ArpOperationOf(const unsigned char *frame);
uint32_t ArpIpAt(const unsigned char *frame, size_t offset);

// A reply from the probed address addressed to our hardware address.
bool IsArpAnswer(const unsigned char *frame, size_t len, uint32_t probed,
                 const unsigned char mac[kMacSize]);

// The defence against a frame of the host in conflict: a reply to its
// request, a request after its reply, both carrying our MAC and address.
// False for any other operation (out untouched).
bool BuildArpDefence(const unsigned char *in, unsigned char out[kArpFrameSize],
                     const unsigned char mac[kMacSize], uint32_t own);

#endif
