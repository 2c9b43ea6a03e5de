// Event script of the DHCP client: hands the event named by argv[1] and the
// client's values from the environment to the engine's socket. It changes
// nothing on the machine itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "event_record.h"
#include "event_send.h"

extern char **environ;

namespace {

// Room for the event and token fields.
constexpr size_t kHeaderRoom = 64;

// The lease's own values first, then options while they fit one datagram.
void CollectFields(EventRecord *record) {
  size_t room = kEventDatagramMax - kHeaderRoom;
  for (int options = 0; options < 2; options++) {
    for (char **env = environ; *env; env++) {
      const char *eq = strchr(*env, '=');
      if (!eq) continue;
      size_t key_len = static_cast<size_t>(eq - *env);
      if (!IsForwardedKey(*env, key_len) || (strncmp(*env, "opt", 3) == 0) != (options == 1)) {
        continue;
      }
      size_t value_len = strlen(eq + 1);
      if (value_len > kEventValueMax || key_len + value_len + 2 > room) continue;
      room -= key_len + value_len + 2;
      record->fields.emplace_back(std::string(*env, key_len), std::string(eq + 1));
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  const char *socket_path = getenv(kEventSocketVar);
  const char *token = getenv(kEventTokenVar);
  if (argc < 2 || !socket_path || !token || !IsKnownEvent(argv[1])) return 1;
  EventRecord record;
  record.event = argv[1];
  record.token = token;
  CollectFields(&record);
  std::string datagram;
  if (!EncodeEvent(record, &datagram)) {
    fprintf(stderr, "dhcp_event: %s event too large, dropped\n", argv[1]);
    return 1;
  }
  return SendEventDatagram(socket_path, datagram) ? 0 : 1;
}
