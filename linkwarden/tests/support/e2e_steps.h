// Steps of the end to end tests: each returns "" or what failed.
#ifndef LINKWARDEN_TESTS_SUPPORT_E2E_STEPS_H
#define LINKWARDEN_TESTS_SUPPORT_E2E_STEPS_H

#include <cstdio>
#include <regex>
#include <string>

#include "require.h"

// What a command prints, run inside the current namespaces.
inline std::string Output(const std::string &line) {
  FILE *pipe = popen(line.c_str(), "re");
  if (!pipe) return "";
  std::string text;
  char buf[256];
  while (fgets(buf, sizeof buf, pipe)) text += buf;
  pclose(pipe);
  return text;
}

// br0's IPv4 addresses as the kernel holds them, "a.b.c.d/len" each, one
// space apart.
inline std::string BridgeAddresses() {
  std::string text = Output("ip -o -4 addr show dev br0");
  std::regex inet(R"(inet (\S+))");
  std::string found;
  for (std::sregex_iterator it(text.begin(), text.end(), inet), end; it != end; ++it) {
    found += (found.empty() ? "" : " ") + (*it)[1].str();
  }
  return found;
}

#endif
