#include "resolv_conf.h"

#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

const char *SkipBlanks(const char *p, const char *end) {
  while (p < end && IsBlank(*p)) p++;
  return p;
}

// The address of one line when it is a nameserver line, else null.
const char *NameserverAddress(const char *line, const char *end, size_t *len) {
  static const char kKeyword[] = "nameserver";
  const size_t klen = sizeof kKeyword - 1;
  const char *p = SkipBlanks(line, end);
  if (static_cast<size_t>(end - p) <= klen || strncmp(p, kKeyword, klen) != 0 ||
      !IsBlank(p[klen])) {
    return nullptr;
  }
  p = SkipBlanks(p + klen, end);
  const char *stop = p;
  while (stop < end && !IsBlank(*stop) && *stop != '#' && *stop != ';') stop++;
  *len = static_cast<size_t>(stop - p);
  return *len ? p : nullptr;
}

}  // namespace

bool FindNameserver(const char *text, int index, char *out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  if (!text || index < 0) return false;
  int seen = 0;
  for (const char *line = text; *line;) {
    const char *end = strchr(line, '\n');
    if (!end) end = line + strlen(line);
    size_t len = 0;
    const char *addr = NameserverAddress(line, end, &len);
    // An entry too long for the caller's buffer is no usable address.
    if (addr && len < size && seen++ == index) {
      memcpy(out, addr, len);
      out[len] = '\0';
      return true;
    }
    line = *end ? end + 1 : end;
  }
  return false;
}
