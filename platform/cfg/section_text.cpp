#include "section_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace cfg {

std::string EscapeValue(const std::string &value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UnescapeValue(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    char e = text[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: out += e;
    }
  }
  return out;
}

std::string FormatSection(const SectionValues &values) {
  std::string out;
  for (const auto &kv : values) {
    out += std::to_string(kv.first);
    out += '=';
    out += EscapeValue(kv.second);
    out += '\n';
  }
  return out;
}

bool ParseDecimal(const std::string &text, int *out) {
  if (text.empty()) return false;
  errno = 0;
  char *end = nullptr;
  long long v = strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0') return false;
  if (v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

SectionValues ParseSection(const std::string &text) {
  SectionValues values;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    int key;
    if (!ParseDecimal(line.substr(0, eq), &key) || key < 0) continue;
    values[key] = UnescapeValue(line.substr(eq + 1));
  }
  return values;
}

}  // namespace cfg
