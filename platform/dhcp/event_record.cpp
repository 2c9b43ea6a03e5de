#include "event_record.h"

#include <cstring>

namespace {

constexpr const char *kEventKey = "event";
constexpr const char *kTokenKey = "token";

bool IsOptionKey(const char *key, size_t len) {
  if (len < 4 || len > 6 || strncmp(key, "opt", 3) != 0) return false;
  if (key[3] == '0') return false;
  int code = 0;
  for (size_t i = 3; i < len; i++) {
    if (key[i] < '0' || key[i] > '9') return false;
    code = code * 10 + (key[i] - '0');
  }
  return code >= 1 && code <= 254;
}

bool IsTokenText(const std::string &token) {
  if (token.empty() || token.size() > 20) return false;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void AppendField(std::string *out, const char *key, const std::string &value) {
  out->append(key);
  out->push_back('=');
  out->append(value);
  out->push_back('\0');
}

}  // namespace

const std::string *EventRecord::Find(const char *key) const {
  for (const auto &field : fields) {
    if (field.first == key) return &field.second;
  }
  return nullptr;
}

bool IsKnownEvent(const char *name) {
  static const char *const kEvents[] = {"deconfig", "bound", "renew", "nak", "leasefail"};
  for (const char *event : kEvents) {
    if (strcmp(name, event) == 0) return true;
  }
  return false;
}

bool IsForwardedKey(const char *key, size_t len) {
  static const char *const kKeys[] = {"interface", "ip", "subnet", "router", "dns", "sipsrv"};
  for (const char *known : kKeys) {
    if (strlen(known) == len && strncmp(known, key, len) == 0) return true;
  }
  return NamedTextOptionCode(key, len) != 0 || IsOptionKey(key, len);
}

int NamedTextOptionCode(const char *key, size_t len) {
  static const struct {
    const char *name;
    int code;
  } kNames[] = {{"hostname", 12}, {"domain", 15},        {"rootpath", 17},      {"nisdomain", 40},
                {"message", 56},  {"tftp", 66},          {"bootfile", 67},      {"tzstr", 100},
                {"tzdbstr", 101}, {"pxeconffile", 209}, {"pxepathprefix", 210}, {"wpad", 252}};
  for (const auto &named : kNames) {
    if (strlen(named.name) == len && strncmp(named.name, key, len) == 0) return named.code;
  }
  return 0;
}

bool EncodeEvent(const EventRecord &record, std::string *out) {
  out->clear();
  if (!IsKnownEvent(record.event.c_str()) || !IsTokenText(record.token)) return false;
  AppendField(out, kEventKey, record.event);
  AppendField(out, kTokenKey, record.token);
  for (const auto &field : record.fields) {
    if (!IsForwardedKey(field.first.data(), field.first.size())) return false;
    if (field.second.size() > kEventValueMax || field.second.find('\0') != std::string::npos) {
      return false;
    }
    AppendField(out, field.first.c_str(), field.second);
  }
  return out->size() <= kEventDatagramMax;
}

bool DecodeEvent(const char *data, size_t len, EventRecord *out) {
  *out = EventRecord();
  if (len == 0 || len > kEventDatagramMax || data[len - 1] != '\0') return false;
  int index = 0;
  for (size_t pos = 0; pos < len; index++) {
    const char *field = data + pos;
    size_t field_len = strlen(field);
    pos += field_len + 1;
    const char *eq = static_cast<const char *>(memchr(field, '=', field_len));
    if (!eq || eq == field) return false;
    size_t key_len = static_cast<size_t>(eq - field);
    std::string value(eq + 1, field_len - key_len - 1);
    if (value.size() > kEventValueMax) return false;
    std::string key(field, key_len);
    if (index == 0) {
      if (key != kEventKey || !IsKnownEvent(value.c_str())) return false;
      out->event = value;
    } else if (index == 1) {
      if (key != kTokenKey || !IsTokenText(value)) return false;
      out->token = value;
    } else {
      if (!IsForwardedKey(field, key_len) || out->Find(key.c_str())) return false;
      out->fields.emplace_back(std::move(key), std::move(value));
    }
  }
  return index >= 2;
}
