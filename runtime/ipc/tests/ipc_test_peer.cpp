// Test peer process.
//   ipc_test_peer record <id> <ready-file> <record-file>
//     registers the id, runs the reader and appends every frame it gets to
//     the record file;
//   ipc_test_peer close <id> <ready-file>
//     a bare listener at /var/ipc/<id> that closes each connection unread.
// Both create the ready file once they listen, then run until killed or
// until the test process ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "device_root.h"
#include "ipc.h"

namespace {

void Record(ipc_msg *msg, void *user) {
  int fd = *static_cast<int *>(user);
  ssize_t n = write(fd, msg, static_cast<size_t>(msg->len));
  (void)n;
}

void MarkReady(const char *path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) close(fd);
}

int RunRecorder(int id, const char *ready, const char *record) {
  int fd = open(record, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return 2;
  ipc_register(id);
  if (ipc_run(Record, &fd) != 0) return 3;
  MarkReady(ready);
  for (;;) pause();
}

int RunCloser(int id, const char *ready) {
  char device_path[32];
  snprintf(device_path, sizeof device_path, "/var/ipc/%d", id);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  if (devroot_path(device_path, addr.sun_path, sizeof addr.sun_path) != 0) return 2;
  int lfd = socket(AF_UNIX, SOCK_STREAM, 0);
  unlink(addr.sun_path);
  if (bind(lfd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) return 3;
  if (listen(lfd, 64) != 0) return 4;
  MarkReady(ready);
  for (;;) {
    int c = accept(lfd, nullptr, nullptr);
    if (c >= 0) close(c);
  }
}

}  // namespace

int main(int argc, char **argv) {
  // A test that dies must not leave its peer behind.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc >= 5 && strcmp(argv[1], "record") == 0) return RunRecorder(atoi(argv[2]), argv[3], argv[4]);
  if (argc >= 4 && strcmp(argv[1], "close") == 0) return RunCloser(atoi(argv[2]), argv[3]);
  fprintf(stderr, "usage: %s record <id> <ready> <file> | close <id> <ready>\n", argv[0]);
  return 1;
}
