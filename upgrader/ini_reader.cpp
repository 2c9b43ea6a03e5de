#include "ini_reader.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "device_root.h"

namespace {

// The file's text up to its first byte 0xFF, at most INI_FILE_MAX bytes;
// empty when the file cannot be opened (then *opened is false).
std::string ReadIniText(const char *path, bool *opened) {
  std::string text;
  FILE *file = fopen(DevicePath(path), "rbe");
  *opened = file != nullptr;
  if (!file) return text;
  char chunk[4096];
  size_t n;
  while (text.size() < INI_FILE_MAX && (n = fread(chunk, 1, sizeof chunk, file)) > 0) {
    text.append(chunk, n);
  }
  fclose(file);
  if (text.size() > INI_FILE_MAX) text.resize(INI_FILE_MAX);
  size_t end = text.find('\xFF');
  if (end != std::string::npos) text.resize(end);
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string &s) {
  size_t begin = 0, end = s.size();
  while (begin < end && IsBlank(s[begin])) begin++;
  while (end > begin && IsBlank(s[end - 1])) end--;
  return s.substr(begin, end - begin);
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A '[' at the start of the text or right after CR or LF opens a header.
bool HeaderAt(const std::string &text, size_t i) {
  return text[i] == '[' && (i == 0 || IsLineEnd(text[i - 1]));
}

// Walks the lines of a section from pos. Returns true and the raw value when
// key is found; otherwise false and *next_header (a header or the text's end).
bool FindKeyInSection(const std::string &text, size_t pos, const std::string &key, std::string *value,
                      size_t *next_header) {
  while (pos < text.size()) {
    if (HeaderAt(text, pos)) break;
    size_t end = pos;
    while (end < text.size() && !IsLineEnd(text[end])) end++;
    if (text[pos] != ';') {
      size_t eq = text.find('=', pos);
      if (eq != std::string::npos && eq < end && eq != pos) {
        if (Trim(text.substr(pos, eq - pos)) == key) {
          *value = text.substr(eq + 1, end - eq - 1);
          return true;
        }
      }
    }
    pos = end + 1;
  }
  *next_header = pos;
  return false;
}

bool FindValue(const std::string &text, const std::string &section, const std::string &key,
               std::string *value) {
  size_t i = 0;
  while (i < text.size()) {
    if (!HeaderAt(text, i)) {
      i++;
      continue;
    }
    size_t close = text.find(']', i + 1);
    size_t name_end = close == std::string::npos ? text.size() : close;
    if (Trim(text.substr(i + 1, name_end - i - 1)) != section) {
      i = name_end;
      continue;
    }
    size_t pos = close == std::string::npos ? text.size() : close + 1;
    while (pos < text.size() && IsSpace(text[pos])) pos++;
    if (FindKeyInSection(text, pos, key, value, &i)) return true;
  }
  return false;
}

void StoreFound(const std::string &raw, char *value, size_t size) {
  size_t len = raw.size() >= size ? size - 1 : raw.size();
  memset(value, 0, size);
  memcpy(value, raw.data(), len);
  std::string trimmed = Trim(value);
  memset(value, 0, size);
  memcpy(value, trimmed.data(), trimmed.size());
}

}  // namespace

extern "C" int ini_get_value(const char *section, const char *key, char *value, size_t size,
                             const char *def, const char *path) {
  if (!section || !key || !value || !path || size == 0) return 0;
  try {
    bool opened = false;
    std::string text = ReadIniText(path, &opened);
    std::string raw;
    if (opened && FindValue(text, section, key, &raw)) {
      StoreFound(raw, value, size);
      return 1;
    }
  } catch (const std::bad_alloc &) {
    // Out of memory reads as not found.
  }
  if (def) snprintf(value, size, "%s", def);
  return 0;
}
