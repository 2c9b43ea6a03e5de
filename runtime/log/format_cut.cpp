#include "format_cut.h"

#include <cstring>

namespace {

// Flags, argument positions, widths, precisions and length modifiers: what
// may stand between '%' and the conversion letter.
bool InsideConversion(char c) {
  return c != '\0' && strchr("0123456789$*.-+ #'IhlLqjzZt", c) != nullptr;
}

}  // namespace

size_t vz_log_format_cut(const char *fmt, size_t len) {
  size_t i = 0;
  while (i < len) {
    if (fmt[i] != '%') {
      i++;
      continue;
    }
    size_t start = i++;
    while (i < len && InsideConversion(fmt[i])) i++;
    if (i == len) return start;  // no conversion letter before the cut
    i++;
  }
  return len;
}
