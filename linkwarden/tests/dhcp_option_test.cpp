// Option values as the engine hands them: the outbound-proxy pair, the text
// for the provisioning file and its key.
#include "dhcp_option.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace std::string_literals;

// The engine's form, length byte first, in a buffer of exactly that size so
// that a read past the value is caught.
std::unique_ptr<char[]> EngineValue(const std::string &bytes) {
  std::unique_ptr<char[]> value(new char[1 + bytes.size()]);
  value[0] = static_cast<char>(bytes.size());
  bytes.copy(value.get() + 1, bytes.size());
  return value;
}

struct ProxyCase {
  const char *name;
  std::string bytes;  // the value, encoding byte first
  const char *first;
  const char *second;
};

TEST(OutboundProxyOptionTest, ValuesEncodingsAndLengths) {
  const ProxyCase cases[] = {
      {"one address", "\x01\x0a\x00\x00\x01"s, "10.0.0.1", ""},
      {"two addresses", "\x01\x0a\x00\x00\x01\x0a\x00\x00\x02"s, "10.0.0.1", "10.0.0.2"},
      {"three addresses: the first two", "\x01\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c"s,
       "1.2.3.4", "5.6.7.8"},
      {"separator byte before the second", "\x01\x0a\x00\x00\x01\xff\x0a\x00\x00\x02"s, "10.0.0.1",
       "10.0.0.2"},
      {"bytes are unsigned", "\x01\xff\xfe\xc8\x81"s, "255.254.200.129", ""},
      {"second address cut short", "\x01\x0a\x00\x00\x01\x0a\x00"s, "10.0.0.1", ""},
      {"first address cut short", "\x01\x0a\x00\x00"s, "", ""},
      {"encoding byte alone", "\x01"s, "", ""},
      {"empty value", ""s, "", ""},
      {"two names in label form", "\x00\x03sip\x07""example\x03""com\x00\x04sip2\x03lan\x00"s,
       "sip.example.com", "sip2.lan"},
      {"one name in label form", "\x00\x05proxy\x03lan\x00"s, "proxy.lan", ""},
      {"label form, three names", "\x00\x01""a\x00\x01""b\x00\x01""c\x00"s, "a", "b"},
      {"two plain names", "\x00proxy1.lan\x00proxy2.lan"s, "proxy1.lan", "proxy2.lan"},
      {"one plain name", "\x00proxy1.lan"s, "proxy1.lan", ""},
      {"plain name and a closing zero", "\x00proxy1.lan\x00"s, "proxy1.lan", ""},
      {"label past the value's end: plain", "\x00\x03sip\x09""ex"s, "\x03sip\x09""ex", ""},
      {"label without its closing zero: plain", "\x00\x03sip"s, "\x03sip", ""},
      {"names encoding alone", "\x00"s, "", ""},
      {"unknown encoding", "\x02\x0a\x00\x00\x01"s, "", ""},
  };
  for (const ProxyCase &c : cases) {
    auto value = EngineValue(c.bytes);
    char first[kOptionTextSize] = {0};
    char second[kOptionTextSize] = {0};
    EXPECT_EQ(ParseOutboundProxyOption(value.get(), static_cast<int>(c.bytes.size()), first,
                                       second, kOptionTextSize),
              0)
        << c.name;
    EXPECT_STREQ(first, c.first) << c.name;
    EXPECT_STREQ(second, c.second) << c.name;
  }
}

TEST(OutboundProxyOptionTest, BoundsAndNullArguments) {
  char first[16] = {0};
  char second[16] = {0};
  std::string names = "\x00"s + std::string(40, 'a') + "\x00"s + std::string(40, 'b');
  auto value = EngineValue(names);
  ParseOutboundProxyOption(value.get(), static_cast<int>(names.size()), first, second, 16);
  EXPECT_EQ(std::string(first), std::string(15, 'a'));
  EXPECT_EQ(std::string(second), std::string(15, 'b')) << "the rest of a long first name is skipped";

  // A length above the value's own length byte reads no further than it.
  auto one = EngineValue("\x01\x0a\x00\x00\x01"s);
  char a[kOptionTextSize] = {0}, b[kOptionTextSize] = {0};
  EXPECT_EQ(ParseOutboundProxyOption(one.get(), 9, a, b, kOptionTextSize), 0);
  EXPECT_STREQ(a, "10.0.0.1");
  EXPECT_STREQ(b, "");

  EXPECT_EQ(ParseOutboundProxyOption(nullptr, 5, a, b, kOptionTextSize), -1);
  EXPECT_EQ(ParseOutboundProxyOption(one.get(), 5, nullptr, b, kOptionTextSize), -1);
  EXPECT_EQ(ParseOutboundProxyOption(one.get(), 5, a, nullptr, kOptionTextSize), -1);
}

struct TextCase {
  const char *name;
  std::string bytes;
  std::string text;
  int flags;
};

TEST(OptionTextTest, TextForTheProvisioningFile) {
  const TextCase cases[] = {
      {"plain text", "http://10.77.0.1/prov", "http://10.77.0.1/prov", 0},
      {"white space around", "  tftp.lan \t", "tftp.lan", kOptionTextDropped},
      {"zero byte inside", "abc\0def"s, "abc", kOptionTextCut},
      {"closing zero byte", "abc\0"s, "abc", 0},
      {"line breaks", "a\r\nOption66=b", "aOption66=b", kOptionTextDropped},
      {"other control bytes", "\x7f\x01x\x1fy\x1b", "xy", kOptionTextDropped},
      {"both", "a\nb\0c"s, "ab", kOptionTextCut | kOptionTextDropped},
      {"eight-bit bytes stay", "caf\xc3\xa9", "caf\xc3\xa9", 0},
      {"empty", "", "", 0},
      {"longest value", std::string(255, 'x'), std::string(255, 'x'), 0},
  };
  for (const TextCase &c : cases) {
    auto value = EngineValue(c.bytes);
    char text[kOptionTextSize];
    memset(text, 'z', sizeof text);
    EXPECT_EQ(GetOptionText(value.get(), text, sizeof text), c.flags) << c.name;
    EXPECT_EQ(std::string(text), c.text) << c.name;
  }
  char text[8];
  EXPECT_EQ(GetOptionText(nullptr, text, sizeof text), -1);
  auto value = EngineValue("abcdefghij");
  EXPECT_EQ(GetOptionText(value.get(), nullptr, 8), -1);
  EXPECT_EQ(GetOptionText(value.get(), text, sizeof text), 0);
  EXPECT_STREQ(text, "abcdefg");
}

TEST(OptionTextTest, ProvisioningKeys) {
  const struct {
    int code;
    uint8_t custom;
    const char *key;  // nullptr: not written
  } cases[] = {
      {43, 0, "Option43"}, {66, 0, "Option66"}, {43, 43, "Option43"}, {66, 66, "Option66"},
      {200, 200, "200"},   {1, 1, "1"},         {254, 254, "254"},    {200, 0, nullptr},
      {201, 200, nullptr}, {120, 0, nullptr},   {0, 0, nullptr},
  };
  for (const auto &c : cases) {
    char key[kOptionKeySize] = "untouched";
    int result = GetProvisioningKey(c.code, c.custom, key, sizeof key);
    EXPECT_EQ(result, c.key ? 0 : -1) << c.code << "/" << int(c.custom);
    EXPECT_STREQ(key, c.key ? c.key : "untouched") << c.code << "/" << int(c.custom);
  }
}

}  // namespace
