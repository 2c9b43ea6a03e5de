#include "wpa_records.h"

#include <cstring>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of a one-character escape, or -1 when c names none.
int SimpleEscape(char c) {
  switch (c) {
    case '\\': return '\\';
    case '"': return '"';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'e': return 0x1B;
    default: return -1;
  }
}

}  // namespace

WpaRecordResult DecodeWpaSsid(char *ssid, size_t size) {
  if (!ssid || size == 0) return kWpaRecordOk;
  // A field full of escapes may hold no NUL: all of it is read.
  size_t len = strnlen(ssid, size);
  // In place: the result never runs ahead of what is read.
  char *decoded = ssid;
  size_t out = 0;
  size_t i = 0;
  while (i < len) {
    if (ssid[i] != '\\') {
      decoded[out++] = ssid[i++];
      continue;
    }
    if (i + 1 >= len) break;
    int simple = SimpleEscape(ssid[i + 1]);
    if (simple >= 0) {
      decoded[out++] = static_cast<char>(simple);
      i += 2;
      continue;
    }
    if (ssid[i + 1] != 'x') {
      decoded[out++] = ssid[i++];
      continue;
    }
    if (i + 3 >= len) break;
    int high = HexDigit(ssid[i + 2]);
    int low = HexDigit(ssid[i + 3]);
    if (high < 0 || low < 0) {
      decoded[out++] = ssid[i++];
      continue;
    }
    int byte = high * 16 + low;
    if (byte == 0) return kWpaRecordZeroByte;
    decoded[out++] = static_cast<char>(byte);
    i += 4;
  }
  // Only a field full of plain text needs cutting for its NUL.
  if (out == size) out = size - 1;
  // What the escapes took up is cleared too, so no stale bytes go on.
  memset(ssid + out, 0, (len < size ? len + 1 : size) - out);
  return kWpaRecordOk;
}

WpaRecordResult ReadWpaStatus(const char *data, int len, WpaStatus *out) {
  if (!data || !out || len < static_cast<int>(sizeof(WpaStatus))) return kWpaRecordShort;
  memcpy(out, data, sizeof *out);
  out->szReason[sizeof out->szReason - 1] = '\0';
  return DecodeWpaSsid(out->szSsid, sizeof out->szSsid);
}

size_t ScanTextLength(const char *data, int len) {
  if (!data || len <= 0) return 0;
  return strnlen(data, static_cast<size_t>(len));
}
