// The engine's checks of what comes from the DHCP client and the network.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_record.h"
#include "ifname_check.h"
#include "ipv4_text.h"
#include "lease_tracker.h"
#include "lease_values.h"
#include "option_value.h"
#include "word_list.h"

namespace {

using Bytes = OptionBytes;

Bytes B(const std::string &s) { return Bytes(s.begin(), s.end()); }

EventRecord Record(const std::string &event,
                   std::vector<std::pair<std::string, std::string>> fields) {
  EventRecord record;
  record.event = event;
  record.token = "7";
  record.fields = std::move(fields);
  return record;
}

TEST(Ipv4Text, FormatsNetworkOrderAndChecksMasks) {
  char out[16];
  ASSERT_TRUE(FormatIpv4(inet_addr("192.168.1.254"), out, sizeof out));
  EXPECT_STREQ(out, "192.168.1.254");
  // The text needs 14 bytes with its closing zero, so a buffer of 8 must give false rather than a
  // cut-off address.
  EXPECT_FALSE(FormatIpv4(inet_addr("192.168.1.254"), out, 8));
  EXPECT_TRUE(IsContiguousMask(inet_addr("255.255.255.0")));
  EXPECT_TRUE(IsContiguousMask(inet_addr("255.255.128.0")));
  EXPECT_TRUE(IsContiguousMask(inet_addr("0.0.0.0")));
  EXPECT_FALSE(IsContiguousMask(inet_addr("255.0.255.0")));
  EXPECT_FALSE(IsContiguousMask(inet_addr("0.255.255.255")));
}

// The size is that of the buffer, and the name must end with a zero inside it. Besides shell
// characters and spaces the table refuses a leading dash, which a command would take for an
// option, and "..", which is a path step; a dot inside a name, as in br0.100, stays allowed.
TEST(IfnameCheck, KeepsNamesSafeForCommandLines) {
  struct Case {
    const char *name;
    int size;
    bool ok;
  } cases[] = {{"eth0", 16, true},         {"br0.100", 16, true},       {"wlan0", 16, true},
               {"", 16, false},            {"eth0;reboot", 16, false},  {"eth 0", 16, false},
               {"-x", 16, false},          {"..", 16, false},           {"a$(id)", 16, false},
               {"abcdefghijklmnop", 17, false},  // 16 characters do not fit
               {"eth0", 4, false}};              // no zero inside the buffer
  for (const auto &c : cases) {
    std::string out;
    EXPECT_EQ(ReadIfname(c.name, c.size, &out), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(out, c.name);
    }
  }
  std::string out;
  EXPECT_FALSE(ReadIfname(nullptr, 16, &out));
}

// The first equals sign ends the key and a zero byte ends the field, so further equals signs,
// spaces and newlines in a value come back unchanged.
TEST(EventRecord, RoundTripsAndKeepsOnlyForwardedKeys) {
  EventRecord record = Record("bound", {{"interface", "eth0"}, {"ip", "10.0.0.5"},
                                        {"opt43", "6869"}, {"tftp", "a=b c\nd"}});
  std::string datagram;
  ASSERT_TRUE(EncodeEvent(record, &datagram));
  EventRecord back;
  ASSERT_TRUE(DecodeEvent(datagram.data(), datagram.size(), &back));
  EXPECT_EQ(back.event, "bound");
  EXPECT_EQ(back.token, "7");
  ASSERT_NE(back.Find("tftp"), nullptr);
  EXPECT_EQ(*back.Find("tftp"), "a=b c\nd");  // a newline cannot start a field of its own
  EXPECT_EQ(back.Find("router"), nullptr);

  // The option number must be 1 to 254, written without a leading zero: 0 and 255 are DHCP's pad
  // and end markers. Names must match whole, so "ipx" does not pass for "ip".
  for (const char *key : {"PATH", "opt0", "opt255", "opt043", "ipx", "option43", "opt"}) {
    EXPECT_FALSE(IsForwardedKey(key, strlen(key))) << key;
  }
  for (const char *key : {"opt1", "opt254", "sipsrv", "dns", "subnet", "tftp", "bootfile", "wpad"}) {
    EXPECT_TRUE(IsForwardedKey(key, strlen(key))) << key;
  }
}

TEST(EventRecord, RefusesMalformedDatagrams) {
  auto decode = [](const std::string &data) {
    EventRecord out;
    return DecodeEvent(data.data(), data.size(), &out);
  };
  using namespace std::string_literals;
  // The accepted form: event first, then token, each closed by a zero byte. The s suffix keeps the
  // bytes after an embedded zero, where a plain C string would end.
  EXPECT_TRUE(decode("event=nak\0token=3\0"s));
  EXPECT_FALSE(decode(""s));
  EXPECT_FALSE(decode("event=nak\0token=3"s));                 // no closing zero
  EXPECT_FALSE(decode("event=reboot\0token=3\0"s));            // unknown event
  EXPECT_FALSE(decode("token=3\0event=nak\0"s));               // order
  EXPECT_FALSE(decode("event=nak\0"s));                        // no token
  EXPECT_FALSE(decode("event=nak\0token=x\0"s));               // token not a number
  EXPECT_FALSE(decode("event=nak\0token=3\0ip=1\0ip=2\0"s));   // repeated key
  EXPECT_FALSE(decode("event=nak\0token=3\0HOME=/\0"s));       // key not forwarded
  EXPECT_FALSE(decode("event=nak\0token=3\0noequals\0"s));
  EXPECT_FALSE(decode("event=nak\0token=3\0ip=" + std::string(kEventValueMax + 1, '1') + "\0"s));

  EventRecord big = Record("bound", {});
  // Each value is exactly kEventValueMax long, which is allowed for one field; it is the sum of
  // the 40 that makes encoding fail.
  for (int code = 1; code <= 40; code++) {
    big.fields.emplace_back("opt" + std::to_string(code), std::string(kEventValueMax, 'a'));
  }
  std::string datagram;
  EXPECT_FALSE(EncodeEvent(big, &datagram));  // larger than one datagram
}

TEST(OptionValue, RebuildsBytesFromExportedTexts) {
  Bytes out;
  // Two hex digits make one byte, in either case. An empty text is a valid option of no bytes,
  // while an odd count such as "abc" is refused.
  EXPECT_TRUE(DecodeHexOption("00ff7fA0", &out));
  EXPECT_EQ(out, (Bytes{0x00, 0xff, 0x7f, 0xa0}));
  EXPECT_TRUE(DecodeHexOption("", &out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(DecodeHexOption("abc", &out));
  EXPECT_FALSE(DecodeHexOption("zz", &out));
  EXPECT_TRUE(DecodeHexOption(std::string(2 * kOptionValueMax, 'e'), &out));
  EXPECT_FALSE(DecodeHexOption(std::string(2 * kOptionValueMax + 2, 'e'), &out));

  EXPECT_TRUE(TextOption(std::string(kOptionValueMax, 't'), &out));
  EXPECT_FALSE(TextOption(std::string(kOptionValueMax + 1, 't'), &out));

  EXPECT_TRUE(EncodeSipServers("10.0.0.9 10.0.0.10", &out));
  // Addresses are led by an encoding byte 1 and take four bytes each, so two of them make 9 bytes
  // in all.
  EXPECT_EQ(out, (Bytes{1, 10, 0, 0, 9, 10, 0, 0, 10}));
  EXPECT_TRUE(EncodeSipServers("sip.example b", &out));
  // Names are led by an encoding byte 0; each label has its length before it and each name closes
  // with a zero. 1 + (4 + 8 + 1) + (2 + 1) gives the 17, spelled out because the literal contains
  // zeros.
  EXPECT_EQ(out, B(std::string("\0\3sip\7example\0\1b\0", 17)));
  EXPECT_FALSE(EncodeSipServers("", &out));
  EXPECT_FALSE(EncodeSipServers("bad..name", &out));
  EXPECT_FALSE(EncodeSipServers(std::string(64, 'x') + ".example", &out));  // label too long
}

TEST(WordList, SplitsAtEverySpaceCharacterAndDropsEmptyWords) {
  struct Case {
    const char *text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\n\v\f\r", {}},
      {"one", {"one"}},
      {"  10.0.0.1   10.0.0.2 ", {"10.0.0.1", "10.0.0.2"}},
      {"a\tb\nc\vd\fe\rf", {"a", "b", "c", "d", "e", "f"}},
      {"x;y,z", {"x;y,z"}},
  };
  for (const Case &c : cases) EXPECT_EQ(SplitWords(c.text), c.words) << c.text;
}

TEST(LeaseValues, ChecksAddressesAndCollectsOptions) {
  LeaseValues lease;
  EventRecord record = Record("bound", {{"interface", "eth0"},
                                        {"ip", "10.0.0.5"},
                                        {"subnet", "255.255.255.0"},
                                        {"router", "10.0.0.1 10.0.0.254"},
                                        {"dns", "bogus 10.0.0.2 10.0.0.3 10.0.0.4"},
                                        {"opt200", "6869"},
                                        {"opt43", "7a"},
                                        {"opt44", "xyz"},  // not hex: left out
                                        {"tftp", "boot"},
                                        {"bootfile", "boot.cfg"},
                                        {"sipsrv", "10.0.0.9"}});
  ASSERT_TRUE(ReadLeaseValues(record, &lease));
  EXPECT_EQ(lease.ip, "10.0.0.5");
  EXPECT_EQ(lease.mask, "255.255.255.0");
  EXPECT_EQ(lease.gateway, "10.0.0.1");
  EXPECT_EQ(lease.dns1, "10.0.0.2");
  EXPECT_EQ(lease.dns2, "10.0.0.3");
  // In ascending code order, not the order of the record. tftp becomes 66, bootfile 67 and sipsrv
  // 120; the hex texts decode from 7a to "z" and from 6869 to "hi".
  const std::pair<int, Bytes> options[] = {
      {43, B("z")}, {66, B("boot")}, {67, B("boot.cfg")}, {120, Bytes{1, 10, 0, 0, 9}}, {200, B("hi")}};
  ASSERT_EQ(lease.options.size(), 5u);
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(lease.options[i].code, options[i].first) << i;
    EXPECT_EQ(lease.options[i].value, options[i].second) << i;
  }

  // Reuses the filled lease, so the empty texts below also show that old values are cleared. A bad
  // mask or router only leaves its field empty; a missing or doubled ip makes the whole lease
  // fail.
  ASSERT_TRUE(ReadLeaseValues(Record("bound", {{"ip", "10.0.0.5"},
                                               {"subnet", "255.255.255.0 x"},
                                               {"router", "10.0.0.1;reboot"}}),
                              &lease));
  EXPECT_EQ(lease.mask, "");
  EXPECT_EQ(lease.gateway, "");
  EXPECT_EQ(lease.dns1, "");
  EXPECT_FALSE(ReadLeaseValues(Record("bound", {{"ip", "10.0.0.5 10.0.0.6"}}), &lease));
  EXPECT_FALSE(ReadLeaseValues(Record("bound", {}), &lease));
}

// A deconfig counts as a lost lease only while one is held. A usable bound or renew starts the
// holding; a NAK or the deconfig itself ends it, so a second deconfig reports nothing. An unusable
// renew changes nothing, and the next deconfig still reports the loss.
TEST(LeaseTracker, TellsRefusalsAndLostLeasesFromStartUp) {
  using A = LeaseAction;
  struct Step {
    const char *event;
    bool usable;
    A action;
  };
  struct Case {
    const char *name;
    std::vector<Step> steps;
  } cases[] = {
      {"start, no server", {{"deconfig", false, A::kNone}, {"leasefail", false, A::kNone}}},
      {"lease, renewals, lease lost",
       {{"deconfig", false, A::kNone},
        {"bound", true, A::kLease},
        {"renew", true, A::kLease},
        {"deconfig", false, A::kRenewFailed},
        {"leasefail", false, A::kNone},
        {"deconfig", false, A::kNone}}},
      {"refused renewal is a NAK only",
       {{"bound", true, A::kLease}, {"nak", false, A::kNak}, {"deconfig", false, A::kNone}}},
      {"refused request, then lease lost",
       {{"nak", false, A::kNak}, {"bound", true, A::kLease}, {"deconfig", false, A::kRenewFailed}}},
      {"unusable lease counts as none",
       {{"bound", false, A::kNone}, {"deconfig", false, A::kNone}}},
      {"unusable renewal keeps the lease",
       {{"bound", true, A::kLease}, {"renew", false, A::kNone}, {"deconfig", false,
                                                                  A::kRenewFailed}}},
  };
  for (const auto &c : cases) {
    // New for each case, since the tracker remembers a held lease between events.
    LeaseTracker tracker;
    for (size_t i = 0; i < c.steps.size(); i++) {
      EXPECT_EQ(tracker.OnEvent(c.steps[i].event, c.steps[i].usable), c.steps[i].action)
          << c.name << ", step " << i;
    }
  }
}

}  // namespace
