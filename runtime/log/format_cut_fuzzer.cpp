// Cuts arbitrary formats at their last few lengths: the cut never grows, is
// stable, and leaves no conversion that lacks its letter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "format_cut.h"

namespace {

// An independent check: after each '%', a letter outside the flag, width,
// precision and length characters must follow before the end.
bool EndsInsideConversion(const char *fmt, size_t len) {
  for (size_t i = 0; i < len; i++) {
    if (fmt[i] != '%') continue;
    size_t j = i + 1;
    while (j < len && fmt[j] != '\0' && strchr("0123456789$*.-+ #'IhlLqjzZt", fmt[j])) j++;
    if (j >= len) return true;
    i = j;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *fmt = reinterpret_cast<const char *>(data);
  for (size_t len = size >= 8 ? size - 8 : 0; len <= size; len++) {
    size_t cut = vz_log_format_cut(fmt, len);
    if (cut > len || vz_log_format_cut(fmt, cut) != cut) abort();
    if (EndsInsideConversion(fmt, cut)) abort();
    // Only a trailing, unfinished conversion is taken off.
    if (cut < len && fmt[cut] != '%') abort();
  }
  return 0;
}
