#include "ini_file.h"

#include <cstring>
#include <vector>

namespace cfg {

namespace {

std::string Trim(const std::string &s) {
  const char *ws = " \t\r";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return lines;
}

// The section name of a "[name]" line, or false.
bool HeaderName(const std::string &line, std::string *name) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  *name = Trim(t.substr(1, t.size() - 2));
  return true;
}

bool IsKeyLine(const std::string &line, const std::string &key) {
  size_t eq = line.find('=');
  return eq != std::string::npos && Trim(line.substr(0, eq)) == key;
}

}  // namespace

bool IniTextsValid(const char *section, const char *key, const char *value) {
  if (!section || !key || !value) return false;
  if (!section[0] || strpbrk(section, "[]\r\n")) return false;
  if (!key[0] || strpbrk(key, "=[\r\n")) return false;
  return strpbrk(value, "\r\n") == nullptr;
}

std::string SetIniValue(const std::string &text, const std::string &section, const std::string &key,
                        const std::string &value) {
  std::vector<std::string> lines = SplitLines(text);
  const std::string entry = key + "=" + value;
  bool in_section = false;
  long insert_at = -1;  // after the last entry of the section's first block
  bool first_block_open = false;
  for (size_t i = 0; i < lines.size(); i++) {
    std::string name;
    if (HeaderName(lines[i], &name)) {
      first_block_open = insert_at < 0 && name == section;
      in_section = name == section;
      if (first_block_open) insert_at = static_cast<long>(i) + 1;
      continue;
    }
    if (!in_section) continue;
    if (IsKeyLine(lines[i], key)) {
      lines[i] = entry;
      insert_at = -2;
      break;
    }
    if (first_block_open && !Trim(lines[i]).empty()) insert_at = static_cast<long>(i) + 1;
  }
  if (insert_at >= 0) {
    lines.insert(lines.begin() + insert_at, entry);
  } else if (insert_at == -1) {
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  std::string out;
  for (const std::string &line : lines) out += line + "\n";
  return out;
}

}  // namespace cfg
