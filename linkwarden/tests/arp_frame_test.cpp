// The ARP frame: what the parser takes, what counts as a claim or as an
// address in use during a probe, and the frames built, byte for byte.
#include "arp_frame.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arp_lan.h"

namespace {

const EthFrame kBroadcast(6, 0xff);
const EthFrame kNoMac(6, 0);
const EthFrame kOwn = MacBytes(kDeviceMac);
const EthFrame kPeer = MacBytes("02:00:00:00:00:77");
constexpr const char *kProbed = "10.77.0.20";

uint32_t Ip(const char *text) { return inet_addr(text); }

TEST(ArpFrameTest, ParserTakesOnlyEthernetIpv4Arp) {
  const struct {
    const char *what;
    size_t offset;  // byte changed, or the length when value is -1
    int value;
    bool parsed;
  } cases[] = {{"whole frame", 0, -2, true},          {"42 bytes", 42, -1, true},
               {"41 bytes", 41, -1, false},           {"empty", 0, -1, false},
               {"ethertype IPv4", 13, 0x00, false},   {"hardware type 6", 15, 6, false},
               {"protocol IPv6", 16, 0x86, false},    {"hardware length 8", 18, 8, false},
               {"protocol length 16", 19, 16, false}, {"operation 0xffff", 20, 0xff, true}};
  for (const auto &c : cases) {
    EthFrame f = ArpFrame(1, kBroadcast, kPeer, "10.77.0.5", kNoMac, kProbed);
    if (c.value == -1) f.resize(c.offset);
    if (c.value >= 0) f[c.offset] = static_cast<unsigned char>(c.value);
    ArpFields fields;
    EXPECT_EQ(ParseArpFrame(f.data(), f.size(), &fields), c.parsed) << c.what;
  }
  EthFrame f = ArpFrame(2, kOwn, kPeer, "10.77.0.5", kOwn, kProbed);
  ArpFields fields;
  ASSERT_TRUE(ParseArpFrame(f.data(), f.size(), &fields));
  EXPECT_EQ(fields.nOperation, kArpReply);
  EXPECT_EQ(fields.nSenderIp, Ip("10.77.0.5"));
  EXPECT_EQ(fields.nTargetIp, Ip(kProbed));
  EXPECT_EQ(EthFrame(fields.bySenderMac, fields.bySenderMac + 6), kPeer);
  EXPECT_EQ(EthFrame(fields.byTargetMac, fields.byTargetMac + 6), kOwn);
}

TEST(ArpFrameTest, AddressInUseDuringAProbe) {
  const struct {
    const char *what;
    int op;
    EthFrame sender;
    const char *sender_ip, *target_ip;
    bool in_use;
  } cases[] = {
      {"reply from the holder", 2, kPeer, kProbed, "10.77.0.9", true},
      {"request from the holder", 1, kPeer, kProbed, "10.77.0.9", true},
      {"announcement", 1, kPeer, kProbed, kProbed, true},
      {"another host probing it", 1, kPeer, "0.0.0.0", kProbed, true},
      {"our own announcement", 1, kOwn, kProbed, kProbed, false},
      {"our own probe", 1, kOwn, "0.0.0.0", kProbed, false},
      {"reply from another address", 2, kPeer, "10.77.0.21", kProbed, false},
      {"request for it from another address", 1, kPeer, "10.77.0.21", kProbed, false},
      {"a reply with sender 0.0.0.0", 2, kPeer, "0.0.0.0", kProbed, false},
      {"operation 0 from the holder", 0, kPeer, kProbed, kProbed, false},
      {"operation 3 from the holder", 3, kPeer, kProbed, kProbed, false},
      {"operation 0xffff from the holder", 0xffff, kPeer, kProbed, kProbed, false},
  };
  for (const auto &c : cases) {
    EthFrame f = ArpFrame(c.op & 0xff, kBroadcast, c.sender, c.sender_ip, kNoMac, c.target_ip);
    f[20] = static_cast<unsigned char>(c.op >> 8);
    ArpFields fields;
    ASSERT_TRUE(ParseArpFrame(f.data(), f.size(), &fields)) << c.what;
    EXPECT_EQ(ShowsAddressInUse(fields, Ip(kProbed), kOwn.data()), c.in_use) << c.what;
    EXPECT_EQ(IsArpClaim(fields), c.op == 1 || c.op == 2) << c.what;
  }
}

TEST(ArpFrameTest, RequestAndDefencesByteForByte) {
  unsigned char out[kArpFrameSize];
  BuildArpRequest(out, Ip("10.77.0.99"), Ip(kProbed), kOwn.data());
  EXPECT_EQ(EthFrame(out, out + sizeof out),
            ArpFrame(1, kBroadcast, kOwn, kProbed, kNoMac, "10.77.0.99"));

  const uint32_t own = Ip(kProbed);
  EthFrame request = ArpFrame(1, kBroadcast, kPeer, kProbed, kNoMac, kProbed);
  ASSERT_TRUE(BuildArpDefence(request.data(), out, kOwn.data(), own));
  EXPECT_EQ(EthFrame(out, out + sizeof out), ArpFrame(2, kPeer, kOwn, kProbed, kPeer, kProbed));

  // The request after a reply goes to the replying host alone.
  EthFrame reply = ArpFrame(2, kOwn, kPeer, kProbed, kOwn, kProbed);
  ASSERT_TRUE(BuildArpDefence(reply.data(), out, kOwn.data(), own));
  EXPECT_EQ(EthFrame(out, out + sizeof out), ArpFrame(1, kPeer, kOwn, kProbed, kNoMac, kProbed));

  for (int op : {0, 3, 0xff}) {
    EthFrame other = ArpFrame(op, kBroadcast, kPeer, kProbed, kNoMac, kProbed);
    memset(out, 0x5a, sizeof out);
    EXPECT_FALSE(BuildArpDefence(other.data(), out, kOwn.data(), own)) << op;
    EXPECT_EQ(out[0], 0x5a) << op;
  }
}

}  // namespace
