// Escapes arbitrary texts into buffers of many sizes and compares each
// result with a plain rebuilding of the escapes: whole escapes only, no
// control byte left but a final newline, nothing past the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "log_escape.h"

namespace {

// Each byte of the text as it should be carried.
std::vector<std::string> Pieces(const char *text, size_t len) {
  std::vector<std::string> pieces;
  for (size_t i = 0; i < len; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool control = c < 0x20 || c == 0x7F;
    if (!control || (c == '\n' && i + 1 == len)) {
      pieces.emplace_back(1, static_cast<char>(c));
    } else if (c == '\n' || c == '\r' || c == '\t') {
      pieces.push_back(c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t");
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      pieces.push_back(hex);
    }
  }
  return pieces;
}

void Check(const char *text, size_t len, size_t size) {
  std::vector<char> buf(size + 1, '\x5a');
  size_t out_len = len;
  const char *out = vz_log_escape(text, &out_len, buf.data(), size);
  std::string full;
  size_t fits = 0;  // whole pieces that fit below the buffer's size
  for (const std::string &piece : Pieces(text, len)) {
    full += piece;
    if (full.size() <= size - 1) fits = full.size();
  }
  const std::string expected = full.substr(0, fits);
  bool untouched = full == std::string(text, len);
  // Untouched, whatever the buffer, only when nothing needed an escape.
  if ((out == text) != untouched) abort();
  if (untouched) {
    if (out_len != len) abort();
    return;
  }
  if (out != buf.data() || out_len != expected.size() || out[out_len] != '\0') abort();
  if (memcmp(out, expected.data(), out_len) != 0) abort();
  if (buf[size] != '\x5a') abort();  // written past the buffer
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *text = reinterpret_cast<const char *>(data);
  for (size_t room : {size_t{1}, size_t{2}, size_t{5}, size_t{17}, size + 1, 4 * size + 1, size_t{4096}}) {
    Check(text, size, room);
  }
  return 0;
}
