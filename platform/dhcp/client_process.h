// The DHCP client as a child process: started from an argument vector (no
// shell), stopped and reaped.
#ifndef PLATFORM_DHCP_CLIENT_PROCESS_H
#define PLATFORM_DHCP_CLIENT_PROCESS_H

#include <string>
#include <sys/types.h>
#include <vector>

class ClientProcess {
 public:
  ClientProcess() = default;
  ~ClientProcess() { Stop(); }
  ClientProcess(const ClientProcess &) = delete;
  ClientProcess &operator=(const ClientProcess &) = delete;

  // Starts program with argv and exactly the environment env, in a process
  // group of its own, stdin and stdout on /dev/null, default signals.
  bool Start(const char *program, const std::vector<std::string> &argv,
             const std::vector<std::string> &env);

  // SIGTERM, then SIGKILL to its group after a grace time; reaps it.
  void Stop();

  // true while the child has not ended (an ended one is reaped here).
  bool Alive();
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

#endif
