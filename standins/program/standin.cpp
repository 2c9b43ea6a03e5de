// Stand-in for the device's other programs in tests. Its name is the base
// name of argv[0]. It logs to $DEVICE_ROOT/var/log/standin/<name>.log
// ("started <pid>", then one line per IPC frame received), listens on
// $DEVICE_ROOT/var/ipc/<id> when the program has an IPC id, and follows the
// lines of $DEVICE_ROOT/standin/<name> (each line applied once):
//   exit            ends with status 0
//   grow <KB>       maps that much more memory
//   threads <N>     starts N more idle threads
//   fds <N>         opens N more descriptors
// Kept free of the project's libraries so that it builds without sanitizers
// (its virtual size has to be plain).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include "read_all.h"

namespace {

std::string g_root;
std::string g_name;

std::string RootPath(const std::string &path) { return g_root + path; }

void MakeParents(const std::string &path) {
  for (size_t i = 1; i < path.size(); i++) {
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  }
}

void LogLine(const std::string &line) {
  std::string path = RootPath("/var/log/standin/" + g_name + ".log");
  MakeParents(path);
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string text = line + "\n";
  ssize_t n = write(fd, text.data(), text.size());
  (void)n;
  close(fd);
}

int IpcIdOf(const std::string &name) {
  if (name == "panelapp") return 2;
  if (name == "relayagent") return 7;
  return 0;
}

std::string Hex(const unsigned char *data, size_t len) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < len; i++) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}

// One frame per connection: len, id, from, param1, param2 and the data.
void LogFrame(int conn) {
  int header[5];
  if (!ReadAll(conn, header, sizeof header)) return;
  int len = header[0];
  if (len < 20 || len > 20 + 3072) return;
  unsigned char data[3072];
  size_t data_len = static_cast<size_t>(len - 20);
  if (!ReadAll(conn, data, data_len)) return;
  char line[128];
  snprintf(line, sizeof line, "msg id=0x%x from=%d p1=%d p2=%d len=%d data=", header[1], header[2],
           header[3], header[4], len);
  LogLine(line + Hex(data, data_len));
}

void *Listen(void *arg) {
  int id = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = RootPath("/var/ipc/" + std::to_string(id));
  MakeParents(path);
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  unlink(addr.sun_path);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0) {
    LogLine("listen failed");
    return nullptr;
  }
  LogLine("listening " + std::to_string(id));
  for (;;) {
    int conn = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    LogFrame(conn);
    close(conn);
  }
}

void *Idle(void *) {
  for (;;) pause();
}

void Apply(const std::string &line) {
  char word[16] = {};
  long n = 0;
  if (sscanf(line.c_str(), "%15s %ld", word, &n) < 1) return;
  std::string cmd = word;
  if (cmd == "exit") {
    LogLine("exit");
    _exit(0);
  } else if (cmd == "grow" && n > 0) {
    void *p = mmap(nullptr, static_cast<size_t>(n) * 1024, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    LogLine(p == MAP_FAILED ? "grow failed" : "grew " + std::to_string(n));
  } else if (cmd == "threads") {
    for (long i = 0; i < n; i++) {
      pthread_t t;
      pthread_create(&t, nullptr, Idle, nullptr);
    }
    LogLine("threads " + std::to_string(n));
  } else if (cmd == "fds") {
    for (long i = 0; i < n; i++) open("/dev/null", O_RDONLY | O_CLOEXEC);
    LogLine("fds " + std::to_string(n));
  }
}

// Applies the control file's lines that were not applied yet.
void FollowControl(size_t *applied) {
  FILE *f = fopen(RootPath("/standin/" + g_name).c_str(), "re");
  if (!f) return;
  char line[128];
  size_t index = 0;
  while (fgets(line, sizeof line, f)) {
    if (index++ < *applied) continue;
    Apply(line);
    (*applied)++;
  }
  fclose(f);
}

}  // namespace

int main(int, char *argv[]) {
  const char *root = getenv("DEVICE_ROOT");
  g_root = root ? root : "";
  const char *slash = strrchr(argv[0], '/');
  g_name = slash ? slash + 1 : argv[0];
  LogLine("started " + std::to_string(getpid()));
  if (int id = IpcIdOf(g_name)) {
    pthread_t t;
    pthread_create(&t, nullptr, Listen, reinterpret_cast<void *>(static_cast<intptr_t>(id)));
  }
  size_t applied = 0;
  for (;;) {
    FollowControl(&applied);
    usleep(20000);
  }
}
