// Checks on address texts that reach shell command lines.
#include "ipv4_check.h"

#include <arpa/inet.h>

#include <cstring>

bool IsDottedIpv4(const char *text) {
  if (!text) return false;
  size_t n = strlen(text);
  if (n < 7 || n > 15) return false;
  int dots = 0;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '.') {
      ++dots;
    } else if (text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  struct in_addr addr;
  return dots == 3 && inet_pton(AF_INET, text, &addr) == 1;
}
