#include "netns_lab.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "child_process.h"
#include "temp_root.h"

namespace {

std::vector<char *> Pointers(const std::vector<std::string> &args) {
  std::vector<char *> out;
  for (const auto &arg : args) out.push_back(const_cast<char *>(arg.c_str()));
  out.push_back(nullptr);
  return out;
}

// In a forked child: die with the parent, optionally enter the peer side.
void PrepareChild(int peer_ns, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  if (peer_ns >= 0 && setns(peer_ns, CLONE_NEWNET) != 0) _exit(126);
}

void Kill(pid_t *pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  int status;
  waitpid(*pid, &status, 0);
  *pid = -1;
}

bool FileHasText(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return !text.str().empty();
}

}  // namespace

std::string RunInNetns(const std::function<std::string()> &body) {
  return RunInChild([&body] {
    return unshare(CLONE_NEWNET) == 0 ? body() : std::string("unshare(CLONE_NEWNET) failed");
  });
}

std::string RunInSandbox(const std::function<std::string()> &body) {
  pid_t parent = getpid();
  return RunInChild([&body, parent]() -> std::string {
    PrepareChild(-1, parent);
    if (unshare(CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWPID) != 0) return "unshare failed";
    // The first child is pid 1 there: when it ends, the kernel ends the rest.
    return RunInChild([&body]() -> std::string {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return "mount namespace not made private";
      }
      unsigned long flags = MS_NOSUID | MS_NODEV | MS_NOEXEC;
      if (mount("proc", "/proc", "proc", flags, nullptr) != 0) return "cannot mount /proc";
      if (mount("sysfs", "/sys", "sysfs", flags, nullptr) != 0) return "cannot mount /sys";
      setenv("DEVICE_SANDBOX", "1", 1);
      return body();
    });
  });
}

int RunProgram(const std::vector<std::string> &argv, int peer_ns) {
  std::vector<char *> args = Pointers(argv);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    PrepareChild(peer_ns, parent);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

DhcpLab::~DhcpLab() {
  StopServer();
  Kill(&holder_);
}

std::string DhcpLab::Setup() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "pipe failed";
  UniqueFd reader(fds[0]);
  UniqueFd writer(fds[1]);
  pid_t parent = getpid();
  holder_ = fork();
  if (holder_ < 0) return "fork failed";
  if (holder_ == 0) {
    PrepareChild(-1, parent);
    char ok = unshare(CLONE_NEWNET) == 0 ? '1' : '0';
    if (write(fds[1], &ok, 1) != 1) _exit(1);
    for (;;) pause();
  }
  writer.reset();
  char ok = 0;
  if (read(reader.get(), &ok, 1) != 1 || ok != '1') return "peer namespace not made";
  std::string ns_path = "/proc/" + std::to_string(holder_) + "/ns/net";
  peer_ns_.reset(open(ns_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!peer_ns_.ok()) return "cannot open " + ns_path;

  std::string holder = std::to_string(holder_);
  const std::vector<std::vector<std::string>> device_side = {
      {"ip", "link", "set", "lo", "up"},
      {"ip", "link", "add", device_if_, "type", "veth", "peer", "name", peer_if_},
      {"ip", "link", "set", peer_if_, "netns", holder},
      {"ip", "link", "set", device_if_, "up"}};
  std::vector<std::vector<std::string>> peer_side = {{"ip", "link", "set", "lo", "up"},
                                                     {"ip", "link", "set", peer_if_, "up"}};
  if (!peer_address_.empty()) {
    peer_side.insert(peer_side.begin() + 1, {"ip", "addr", "add", peer_address_, "dev", peer_if_});
  }
  for (const auto &argv : device_side) {
    if (RunProgram(argv) != 0) return "failed: " + argv[1] + " " + argv[2] + " " + argv[3];
  }
  for (const auto &argv : peer_side) {
    if (RunInPeer(argv) != 0) return "peer failed: " + argv[2] + " " + argv[3];
  }
  return "";
}

std::string DhcpLab::StartServer(const std::string &range, const std::vector<std::string> &extra) {
  std::string pid_file = dir_ + "/dnsmasq.pid";
  unlink(pid_file.c_str());
  // Only files of the test's own folder; no DNS, no host files, no syslog.
  std::vector<std::string> argv = {"dnsmasq",
                                   "--conf-file=/dev/null",
                                   "--keep-in-foreground",
                                   "--port=0",
                                   "--no-hosts",
                                   "--no-resolv",
                                   "--no-ping",
                                   "--user=root",
                                   "--group=root",
                                   "--interface=" + peer_if_,
                                   "--bind-interfaces",
                                   "--dhcp-range=" + range + ",255.255.255.0,2m",
                                   "--dhcp-leasefile=" + dir_ + "/dnsmasq.leases",
                                   "--pid-file=" + pid_file,
                                   "--log-facility=" + dir_ + "/dnsmasq.log",
                                   "--log-dhcp"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  std::vector<char *> args = Pointers(argv);
  pid_t parent = getpid();
  server_ = fork();
  if (server_ < 0) return "fork failed";
  if (server_ == 0) {
    PrepareChild(peer_ns_.get(), parent);
    execvp("dnsmasq", args.data());
    _exit(127);
  }
  if (!WaitFor([&] { return FileHasText(pid_file); }, 5000)) return "dnsmasq did not start";
  return "";
}

void DhcpLab::StopServer() { Kill(&server_); }

int DhcpLab::RunInPeer(const std::vector<std::string> &argv) const {
  return RunProgram(argv, peer_ns_.get());
}
