#include "client_command.h"

#include <unistd.h>

namespace {

constexpr int kDefaultDiscoverTimeout = 3;
constexpr int kDefaultDiscoverRetries = 3;
constexpr int kMaxSeconds = 3600;
constexpr int kMaxRetries = 100;

int Setting(int value, int fallback, int max) {
  if (value <= 0) return fallback;
  return value > max ? max : value;
}

// The client applet as a program of its own, else through BusyBox.
bool FindClient(std::string *program) {
  static const char *const kPrograms[] = {"/sbin/udhcpc", "/usr/sbin/udhcpc", "/bin/busybox"};
  for (const char *candidate : kPrograms) {
    if (access(candidate, X_OK) == 0) {
      *program = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

bool BuildClientCommand(const ClientSettings &settings, ClientCommand *out) {
  if (!FindClient(&out->program)) return false;
  int timeout = Setting(settings.discover_timeout, kDefaultDiscoverTimeout, kMaxSeconds);
  int retries = Setting(settings.discover_retries, kDefaultDiscoverRetries, kMaxRetries);
  // argv[0] selects the applet when the program is BusyBox itself.
  out->argv = {"udhcpc", "-f", "-B",
               "-i", settings.ifname,
               "-s", settings.script,
               "-p", settings.pid_file,
               "-T", std::to_string(timeout),
               "-t", std::to_string(retries)};
  for (int code : settings.options) {
    out->argv.push_back("-O");
    out->argv.push_back(std::to_string(code));
  }
  return true;
}

std::string JoinArgv(const std::vector<std::string> &argv) {
  std::string line;
  for (const auto &arg : argv) {
    if (!line.empty()) line.push_back(' ');
    line += arg;
  }
  return line;
}
