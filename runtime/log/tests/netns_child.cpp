#include "netns_child.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <vector>

#include "unique_fd.h"

namespace {

int RunIp(std::initializer_list<const char *> args) {
  std::vector<const char *> argv{"ip"};
  argv.insert(argv.end(), args);
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    execvp("ip", const_cast<char *const *>(argv.data()));
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string MakeNamespace() {
  if (unshare(CLONE_NEWNET) != 0) return "unshare(CLONE_NEWNET) failed";
  if (RunIp({"link", "add", kSendIf, "type", "veth", "peer", "name", kCaptureIf}) != 0) {
    return "ip link add veth failed";
  }
  if (RunIp({"link", "set", kSendIf, "up"}) != 0 || RunIp({"link", "set", kCaptureIf, "up"}) != 0) {
    return "ip link set up failed";
  }
  return "";
}

void WriteAll(int fd, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string RunInNetns(const std::function<std::string()> &body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  UniqueFd reader(fds[0]);
  UniqueFd writer(fds[1]);
  pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    reader.reset();
    std::string failure = MakeNamespace();
    if (failure.empty()) failure = body();
    WriteAll(writer.get(), failure);
    _exit(0);
  }
  writer.reset();
  std::string failure;
  char buf[512];
  for (ssize_t n; (n = read(reader.get(), buf, sizeof buf)) > 0;) {
    failure.append(buf, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    failure += " (child ended abnormally, status " + std::to_string(status) + ")";
  }
  return failure;
}
