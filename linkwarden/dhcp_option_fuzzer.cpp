// Feeds arbitrary option values to the outbound-proxy parser and to the
// text and key handling of the option callback, in a buffer of exactly the
// value's size so that reads past it are caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dhcp_option.h"

namespace {

// Input: custom code, option code, text size, then the value.
constexpr size_t kHeader = 3;
constexpr size_t kValueMax = 255;

void CheckTerminated(const char *text, int size) {
  if (strnlen(text, static_cast<size_t>(size)) >= static_cast<size_t>(size)) abort();
}

void CheckFileText(const char *text) {
  size_t len = strlen(text);
  for (size_t i = 0; i < len; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) abort();
  }
  if (len > 0 && (text[0] == ' ' || text[len - 1] == ' ')) abort();
}

void CheckKey(int code, uint8_t custom) {
  char key[kOptionKeySize];
  if (GetProvisioningKey(code, custom, key, sizeof key) != 0) {
    if (code == 43 || code == 66 || (custom != 0 && code == custom)) abort();
    return;
  }
  CheckTerminated(key, sizeof key);
  if (strchr(key, '=') || strchr(key, '[')) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kHeader) return 0;
  size_t len = size - kHeader < kValueMax ? size - kHeader : kValueMax;
  std::unique_ptr<char[]> value(new char[1 + len]);
  value[0] = static_cast<char>(len);
  memcpy(value.get() + 1, data + kHeader, len);

  CheckKey(data[1], data[0]);

  char text[kOptionTextSize];
  if (GetOptionText(value.get(), text, sizeof text) < 0) abort();
  CheckTerminated(text, sizeof text);
  CheckFileText(text);

  // Text sizes from 1 up, so that every bound is met.
  int text_size = 1 + data[2];
  std::unique_ptr<char[]> first(new char[static_cast<size_t>(text_size)]());
  std::unique_ptr<char[]> second(new char[static_cast<size_t>(text_size)]());
  if (ParseOutboundProxyOption(value.get(), static_cast<int>(len), first.get(), second.get(),
                               text_size) != 0) {
    abort();
  }
  CheckTerminated(first.get(), text_size);
  CheckTerminated(second.get(), text_size);
  return 0;
}
