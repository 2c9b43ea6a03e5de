// Steps of the end to end tests: each returns "" or what failed.
#ifndef LINKWARDEN_TESTS_SUPPORT_E2E_STEPS_H
#define LINKWARDEN_TESTS_SUPPORT_E2E_STEPS_H

#include <cstdio>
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

#endif
