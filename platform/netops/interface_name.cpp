// Apart from the address check, so that a program that needs only that one
// links nothing more.
#include <cstring>

#include "ipv4_check.h"

bool IsInterfaceName(const char *text) {
  static const char kAllowed[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";
  if (!text || !text[0] || text[0] == '-') return false;
  size_t n = strspn(text, kAllowed);
  return n <= 15 && text[n] == '\0' && strcmp(text, ".") != 0 && strcmp(text, "..") != 0;
}
