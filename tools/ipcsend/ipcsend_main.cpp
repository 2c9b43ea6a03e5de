// ipcsend: sends one IPC message, as the device program FROM would.
//
//   ipcsend FROM TO ID PARAM1 PARAM2 [HEX]
//
// TO is a program id or "all" (a broadcast); numbers are decimal or 0x hex;
// HEX is the message data as pairs of hexadecimal digits.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ipc.h"

namespace {

bool ParseInt(const char *text, int *out) {
  errno = 0;
  char *end = nullptr;
  long long v = strtoll(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0') return false;
  // Message ids and parameters are 32-bit words; unsigned spellings wrap.
  if (v < -2147483648LL || v > 4294967295LL) return false;
  *out = static_cast<int>(static_cast<unsigned>(v & 0xFFFFFFFF));
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex(const char *text, std::vector<unsigned char> *out) {
  size_t n = strlen(text);
  if (n % 2 != 0) return false;
  for (size_t i = 0; i < n; i += 2) {
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<unsigned char>(hi << 4 | lo));
  }
  return true;
}

int Fail(const char *what, const char *text) {
  fprintf(stderr, "ipcsend: %s: %s\n", what, text);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 6 || argc > 7) {
    fprintf(stderr, "usage: ipcsend FROM TO|all ID PARAM1 PARAM2 [HEX]\n");
    return 2;
  }
  int from = 0, to = 0, id = 0, p1 = 0, p2 = 0;
  bool all = strcmp(argv[2], "all") == 0;
  if (!ParseInt(argv[1], &from) || from <= 0) return Fail("bad sender id", argv[1]);
  if (!all && (!ParseInt(argv[2], &to) || to <= 0)) return Fail("bad receiver id", argv[2]);
  if (!ParseInt(argv[3], &id)) return Fail("bad message id", argv[3]);
  if (!ParseInt(argv[4], &p1)) return Fail("bad param1", argv[4]);
  if (!ParseInt(argv[5], &p2)) return Fail("bad param2", argv[5]);
  std::vector<unsigned char> data;
  if (argc == 7 && !ParseHex(argv[6], &data)) return Fail("bad data (pairs of hex digits)", argv[6]);

  ipc_register(from);
  const void *bytes = data.empty() ? nullptr : data.data();
  int len = static_cast<int>(data.size());
  int rc = all ? ipc_broadcast(id, p1, p2, bytes, len) : ipc_send(to, id, p1, p2, bytes, len);
  if (rc == 1) return Fail("data too long", argv[6]);
  if (rc != 0) {
    fprintf(stderr, "ipcsend: program %d does not listen\n", to);
    return 1;
  }
  return 0;
}
