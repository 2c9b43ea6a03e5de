// One event of the DHCP client as it travels from the event helper to the
// engine: the event name, the engine's token and the client's values, as
// NUL-separated "key=value" fields in one datagram.
#ifndef PLATFORM_DHCP_EVENT_RECORD_H
#define PLATFORM_DHCP_EVENT_RECORD_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

constexpr size_t kEventDatagramMax = 16384;
constexpr size_t kEventValueMax = 1024;

// Environment of the event helper: where to send, and the token to send.
constexpr const char *kEventSocketVar = "DHCP_ENGINE_SOCKET";
constexpr const char *kEventTokenVar = "DHCP_ENGINE_TOKEN";

struct EventRecord {
  std::string event;
  std::string token;
  std::vector<std::pair<std::string, std::string>> fields;

  // The value of a field, or nullptr.
  const std::string *Find(const char *key) const;
};

// The events of the client that the engine knows.
bool IsKnownEvent(const char *name);

// The client's values that are passed on: interface, ip, subnet, router,
// dns, sipsrv, the text options below and opt1 to opt254.
bool IsForwardedKey(const char *key, size_t len);

// The code of a text option that the client exports under a name of its
// own instead of "opt<code>" ("tftp" 66, "bootfile" 67, ...), else 0.
int NamedTextOptionCode(const char *key, size_t len);

// false when the record would not fit one datagram or holds a field that
// decoding would refuse.
bool EncodeEvent(const EventRecord &record, std::string *out);

// Strict: every field well formed, keys known and not repeated, values
// bounded.
bool DecodeEvent(const char *data, size_t len, EventRecord *out);

#endif
