#include "netns_child.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <vector>

#include "child_process.h"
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

// A veth end passes frames only once it runs; on a busy machine that can
// take a while after "up".
bool WaitRunning(const char *ifname) {
  UniqueFd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  for (int i = 0; sock.ok() && i < 400; i++) {
    ifreq req = {};
    snprintf(req.ifr_name, sizeof req.ifr_name, "%s", ifname);
    if (ioctl(sock.get(), SIOCGIFFLAGS, &req) == 0 && (req.ifr_flags & IFF_RUNNING)) return true;
    usleep(5000);
  }
  return false;
}

std::string MakeNamespace() {
  if (unshare(CLONE_NEWNET) != 0) return "unshare(CLONE_NEWNET) failed";
  if (RunIp({"link", "add", kSendIf, "type", "veth", "peer", "name", kCaptureIf}) != 0) {
    return "ip link add veth failed";
  }
  if (RunIp({"link", "set", kSendIf, "up"}) != 0 || RunIp({"link", "set", kCaptureIf, "up"}) != 0) {
    return "ip link set up failed";
  }
  if (!WaitRunning(kSendIf) || !WaitRunning(kCaptureIf)) return "veth pair not running";
  return "";
}

}  // namespace

std::string RunInNetns(const std::function<std::string()> &body) {
  return RunInChild([&body] {
    std::string failure = MakeNamespace();
    return failure.empty() ? body() : failure;
  });
}
