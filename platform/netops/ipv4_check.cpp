#include "ipv4_check.h"

#include <arpa/inet.h>

// inet_pton takes exactly four decimal parts 0-255 and nothing else, and no
// leading zero (no octal reading).
bool IsDottedIpv4(const char *text) {
  in_addr addr;
  return text && inet_pton(AF_INET, text, &addr) == 1;
}
