// Feeds arbitrary bytes to the readers of the Wi-Fi agent's reports, in a
// buffer of exactly that size so that reads past what arrived are caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "wpa_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> arrived(data, data + size);
  int len = static_cast<int>(size > 8192 ? 8192 : size);
  WpaStatus status;
  if (ReadWpaStatus(arrived.data(), len, &status) == kWpaRecordOk) {
    size_t ssid = strnlen(status.szSsid, sizeof status.szSsid);
    if (ssid == sizeof status.szSsid || strnlen(status.szReason, sizeof status.szReason) == sizeof status.szReason)
      abort();
    if (ssid > strnlen(arrived.data() + 68, sizeof status.szSsid)) abort();  // never longer
  }
  if (ScanTextLength(arrived.data(), len) > static_cast<size_t>(len)) abort();
  // The decoder on a field without a NUL.
  char field[16];
  size_t n = size < sizeof field ? size : sizeof field;
  memcpy(field, data, n);
  if (n == sizeof field) DecodeWpaSsid(field, sizeof field);
  return 0;
}
