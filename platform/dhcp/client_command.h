// The DHCP client's program and argument vector for one interface.
#ifndef PLATFORM_DHCP_CLIENT_COMMAND_H
#define PLATFORM_DHCP_CLIENT_COMMAND_H

#include <string>
#include <vector>

struct ClientSettings {
  std::string ifname;
  std::string script;    // the event helper, run by the client for each event
  std::string pid_file;  // host path
  int discover_timeout = 0;
  int discover_retries = 0;
  std::vector<int> options;  // codes asked of the server besides the usual ones
};

struct ClientCommand {
  std::string program;  // host path of the client binary
  std::vector<std::string> argv;
};

// The client in the foreground on the interface, only reporting through the
// script (it configures nothing), asking for a broadcast answer.
// false when no client program is installed.
bool BuildClientCommand(const ClientSettings &settings, ClientCommand *out);

// The argument vector as one line, for the command journal.
std::string JoinArgv(const std::vector<std::string> &argv);

#endif
