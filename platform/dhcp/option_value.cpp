#include "option_value.h"

#include <arpa/inet.h>

#include "ipv4_check.h"
#include "word_list.h"

namespace {

constexpr size_t kLabelMax = 63;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One name as length-prefixed labels and a closing zero.
bool AppendDnsName(const std::string &name, OptionBytes *out) {
  size_t start = 0;
  while (start < name.size()) {
    size_t dot = name.find('.', start);
    if (dot == std::string::npos) dot = name.size();
    size_t len = dot - start;
    if (len == 0 || len > kLabelMax) return false;
    out->push_back(static_cast<unsigned char>(len));
    out->insert(out->end(), name.begin() + static_cast<long>(start),
                name.begin() + static_cast<long>(dot));
    start = dot + 1;
  }
  out->push_back(0);
  return true;
}

}  // namespace

bool DecodeHexOption(const std::string &hex, OptionBytes *out) {
  out->clear();
  if (hex.size() % 2 != 0 || hex.size() / 2 > kOptionValueMax) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = HexDigit(hex[i]);
    int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return true;
}

bool TextOption(const std::string &text, OptionBytes *out) {
  out->clear();
  if (text.size() > kOptionValueMax) return false;
  out->assign(text.begin(), text.end());
  return true;
}

bool EncodeSipServers(const std::string &list, OptionBytes *out) {
  out->clear();
  std::vector<std::string> words = SplitWords(list);
  if (words.empty()) return false;
  bool all_addresses = true;
  for (const auto &word : words) all_addresses = all_addresses && IsDottedIpv4(word.c_str());
  out->push_back(all_addresses ? 1 : 0);
  for (const auto &word : words) {
    if (all_addresses) {
      in_addr addr{};
      inet_pton(AF_INET, word.c_str(), &addr);
      const auto *bytes = reinterpret_cast<const unsigned char *>(&addr.s_addr);
      out->insert(out->end(), bytes, bytes + 4);
    } else if (!AppendDnsName(word, out)) {
      return false;
    }
  }
  return out->size() <= kOptionValueMax;
}
