// Stand-in of the provisioning agent: listens on IPC id 66 and logs each
// message it receives; after "file ready" (0x180001) it logs the lines of
// the provisioning file /tmp/provagent_url, as the agent would read them.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "device_root.h"
#include "ipc.h"
#include "unique_fd.h"
#include "vzlog.h"

namespace {

constexpr int kDhcpOptionReady = 0x180001;
constexpr const char *kProvisioningFile = "/tmp/provagent_url";
constexpr size_t kFileMax = 8192;

// To syslog, and to stderr for whoever started the stand-in (syslogd may
// not run yet).
void Say(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void Say(const char *fmt, ...) {
  char line[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  vz_log_info("provagent: %s", line);
  fprintf(stderr, "provagent: %s\n", line);
}

// At most kFileMax bytes of the file; false when it cannot be opened.
bool ReadProvisioningFile(std::string *text) {
  UniqueFd fd(open(DevicePath(kProvisioningFile), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return false;
  char buf[1024];
  ssize_t n;
  while (text->size() < kFileMax && (n = read(fd.get(), buf, sizeof buf)) > 0) {
    text->append(buf, static_cast<size_t>(n));
  }
  if (text->size() > kFileMax) text->resize(kFileMax);
  return true;
}

void LogProvisioningFile() {
  std::string text;
  if (!ReadProvisioningFile(&text)) {
    Say("%s cannot be read.", kProvisioningFile);
    return;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    Say("%s: %.*s", kProvisioningFile, static_cast<int>(end - start), text.c_str() + start);
    start = end + 1;
  }
}

void OnMessage(ipc_msg *msg, void *) {
  Say("recv msg 0x%X from %d, param1 %d, param2 %d, %d data bytes.",
      static_cast<unsigned>(msg->id), msg->from, msg->param1, msg->param2,
      msg->len - IPC_HEADER_SIZE);
  if (msg->id == kDhcpOptionReady) LogProvisioningFile();
}

}  // namespace

int main() {
  setvbuf(stderr, nullptr, _IOLBF, 0);
  vz_log_init("provagent", 7);
  ipc_register(IPC_ID_PROVAGENT);
  if (ipc_run(OnMessage, nullptr) != 0) return 1;
  Say("listening on IPC id %d.", IPC_ID_PROVAGENT);
  for (;;) pause();
}
