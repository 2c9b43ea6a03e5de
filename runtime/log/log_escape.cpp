#include "log_escape.h"

namespace {

// A control byte, unless it is the newline that ends the text.
bool NeedsEscape(unsigned char c, bool last) {
  return (c < 0x20 || c == 0x7F) && !(c == '\n' && last);
}

bool AnyNeedsEscape(const char *text, size_t len) {
  for (size_t i = 0; i < len; i++) {
    if (NeedsEscape(static_cast<unsigned char>(text[i]), i + 1 == len)) return true;
  }
  return false;
}

// The escape of one control byte into piece (at least 5 bytes); its length.
size_t EscapeOf(unsigned char c, char *piece) {
  static const char kHex[] = "0123456789abcdef";
  piece[0] = '\\';
  switch (c) {
    case '\n': piece[1] = 'n'; return 2;
    case '\r': piece[1] = 'r'; return 2;
    case '\t': piece[1] = 't'; return 2;
    default:
      piece[1] = 'x';
      piece[2] = kHex[c >> 4];
      piece[3] = kHex[c & 0xF];
      return 4;
  }
}

}  // namespace

const char *vz_log_escape(const char *text, size_t *len, char *buf, size_t size) {
  if (!AnyNeedsEscape(text, *len)) return text;
  size_t out = 0;
  for (size_t i = 0; i < *len; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char piece[5] = {static_cast<char>(c)};
    size_t n = NeedsEscape(c, i + 1 == *len) ? EscapeOf(c, piece) : 1;
    if (out + n > size - 1) break;
    for (size_t k = 0; k < n; k++) buf[out++] = piece[k];
  }
  buf[out] = '\0';
  *len = out;
  return buf;
}
