#include "dhcp_option.h"

#include <cstdio>
#include <cstring>

#include "vzlib.h"

namespace {

constexpr int kEncodingNames = 0;
constexpr int kEncodingAddresses = 1;
constexpr int kAddressBytes = 4;
// Older servers put a separator byte between the two addresses.
constexpr int kSeparatedPairLength = 10;
constexpr int kLabelMax = 63;

bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool IsLabelByte(unsigned char c) { return c > 0x20 && c < 0x7F && c != '.'; }

// Value bytes, counted from 0 after the length byte.
const unsigned char *ValueBytes(const char *value) {
  return reinterpret_cast<const unsigned char *>(value) + 1;
}

void WriteAddress(const unsigned char *bytes, char *out, int size) {
  snprintf(out, static_cast<size_t>(size), "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

void ParseAddresses(const unsigned char *v, int L, char *first, char *second, int size) {
  if (L < 1 + kAddressBytes) return;
  WriteAddress(v + 1, first, size);
  int at = L == kSeparatedPairLength ? 6 : 1 + kAddressBytes;
  if (L >= at + kAddressBytes) WriteAddress(v + at, second, size);
}

// Appends c to out while it has room; false once it is full.
bool Append(char *out, int size, int *len, char c) {
  if (*len >= size - 1) return false;
  out[(*len)++] = c;
  out[*len] = '\0';
  return true;
}

// One name in DNS label form from v[*pos] on, as dotted text in out (when
// out is not null); false when the bytes are not such a name.
bool ReadLabelName(const unsigned char *v, int L, int *pos, char *out, int size) {
  int len = 0;
  bool any = false;
  while (*pos < L) {
    int label = v[(*pos)++];
    if (label == 0) return any;
    if (label > kLabelMax || *pos + label > L) return false;
    if (out && any) Append(out, size, &len, '.');
    for (int i = 0; i < label; i++) {
      unsigned char c = v[(*pos)++];
      if (!IsLabelByte(c)) return false;
      if (out) Append(out, size, &len, static_cast<char>(c));
    }
    any = true;
  }
  return false;  // no closing zero
}

// The whole value is names in DNS label form: the first two as dotted texts.
bool ParseLabelNames(const unsigned char *v, int L, char *first, char *second, int size) {
  int pos = 1;
  int names = 0;
  while (pos < L) {
    if (!ReadLabelName(v, L, &pos, nullptr, 0)) return false;
    names++;
  }
  if (names == 0) return false;
  pos = 1;
  ReadLabelName(v, L, &pos, first, size);
  if (names > 1) ReadLabelName(v, L, &pos, second, size);
  return true;
}

// Copies bytes from *pos up to a zero byte or the end of the value.
void CopyPlainName(const unsigned char *v, int L, int *pos, char *out, int size) {
  int len = 0;
  while (*pos < L && v[*pos] != 0 && Append(out, size, &len, static_cast<char>(v[*pos]))) (*pos)++;
}

void ParsePlainNames(const unsigned char *v, int L, char *first, char *second, int size) {
  int pos = 1;
  CopyPlainName(v, L, &pos, first, size);
  while (pos < L && v[pos] != 0) pos++;  // the rest of a name too long for first
  if (pos >= L) return;
  pos++;
  CopyPlainName(v, L, &pos, second, size);
}

}  // namespace

int GetOptionText(const char *value, char *text, int size) {
  if (!value || !text || size <= 0) return -1;
  memset(text, 0, static_cast<size_t>(size));
  const unsigned char *v = ValueBytes(value);
  int L = static_cast<unsigned char>(value[0]);
  int flags = 0;
  int len = 0;
  for (int i = 0; i < L && len < size - 1; i++) {
    if (v[i] == 0) {
      if (i + 1 < L) flags |= kOptionTextCut;
      break;
    }
    if (IsControlByte(v[i])) {
      flags |= kOptionTextDropped;
      continue;
    }
    text[len++] = static_cast<char>(v[i]);
  }
  vz_strtrim(text);
  return flags;
}

int GetProvisioningKey(int code, uint8_t customCode, char *key, int size) {
  if (!key || size <= 0) return -1;
  if (code == 43) {
    snprintf(key, static_cast<size_t>(size), "Option43");
  } else if (code == 66) {
    snprintf(key, static_cast<size_t>(size), "Option66");
  } else if (code == customCode && customCode != 0) {
    snprintf(key, static_cast<size_t>(size), "%d", code);
  } else {
    return -1;
  }
  return 0;
}

int ParseOutboundProxyOption(const char *value, int L, char *first, char *second, int size) {
  if (!value || !first || !second) return -1;
  if (L > static_cast<unsigned char>(value[0])) L = static_cast<unsigned char>(value[0]);
  if (L < 1 || size <= 0) return 0;
  const unsigned char *v = ValueBytes(value);
  if (v[0] == kEncodingAddresses) {
    ParseAddresses(v, L, first, second, size);
  } else if (v[0] == kEncodingNames && !ParseLabelNames(v, L, first, second, size)) {
    ParsePlainNames(v, L, first, second, size);
  }
  return 0;
}
