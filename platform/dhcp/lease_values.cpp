#include "lease_values.h"

#include <algorithm>
#include <cstdlib>

#include "ipv4_check.h"
#include "word_list.h"

namespace {

std::string Address(const std::string *text) {
  return text && IsDottedIpv4(text->c_str()) ? *text : std::string();
}

// The first two well-formed addresses of a space-separated list.
void TwoAddresses(const std::string *list, std::string *first, std::string *second) {
  if (!list) return;
  for (const std::string &word : SplitWords(*list)) {
    if (!IsDottedIpv4(word.c_str())) continue;
    if (first->empty()) {
      *first = word;
    } else {
      *second = word;
      return;
    }
  }
}

bool RebuildOption(const std::string &key, const std::string &text, LeaseOption *out) {
  if (int code = NamedTextOptionCode(key.data(), key.size())) {
    out->code = code;
    return TextOption(text, &out->value);
  }
  if (key == "sipsrv") {
    out->code = 120;
    return EncodeSipServers(text, &out->value);
  }
  if (key.compare(0, 3, "opt") == 0) {
    out->code = atoi(key.c_str() + 3);  // the key's form was checked on decoding
    return DecodeHexOption(text, &out->value);
  }
  return false;
}

}  // namespace

bool ReadLeaseValues(const EventRecord &record, LeaseValues *out) {
  *out = LeaseValues();
  out->ip = Address(record.Find("ip"));
  if (out->ip.empty()) return false;
  out->mask = Address(record.Find("subnet"));
  std::string unused;
  TwoAddresses(record.Find("router"), &out->gateway, &unused);
  TwoAddresses(record.Find("dns"), &out->dns1, &out->dns2);
  for (const auto &field : record.fields) {
    LeaseOption option;
    if (RebuildOption(field.first, field.second, &option)) out->options.push_back(option);
  }
  auto by_code = [](const LeaseOption &a, const LeaseOption &b) { return a.code < b.code; };
  auto same_code = [](const LeaseOption &a, const LeaseOption &b) { return a.code == b.code; };
  std::stable_sort(out->options.begin(), out->options.end(), by_code);
  out->options.erase(std::unique(out->options.begin(), out->options.end(), same_code),
                     out->options.end());
  return true;
}
