// Stand-in of the on-screen UI server: listens on an IPC id (210 unless one
// is given) and appends each message received, as "0x<msg> <param1>
// <param2> <from>", to /var/log/ipc_<id> under the device root.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "device_root.h"
#include "ipc.h"

namespace {

char g_record[32];

void Record(ipc_msg *msg, void *) {
  char line[96];
  snprintf(line, sizeof line, "0x%x %d %d %d", static_cast<unsigned>(msg->id), msg->param1, msg->param2, msg->from);
  devroot_append_line(g_record, line);
}

}  // namespace

int main(int argc, char **argv) {
  int id = argc > 1 ? atoi(argv[1]) : IPC_ID_UI_SERVER;
  snprintf(g_record, sizeof g_record, "/var/log/ipc_%d", id);
  ipc_register(id);
  if (ipc_run(Record, nullptr) != 0) return 1;
  // Ready once the socket exists; runs until it is stopped.
  devroot_append_line("/var/log/ipc_ready", g_record);
  for (;;) pause();
}
