// Texts with the bytes that the logger escapes, and what every output
// carries for them.
#ifndef RUNTIME_LOG_TESTS_ESCAPE_CASES_H
#define RUNTIME_LOG_TESTS_ESCAPE_CASES_H

#include <string>
#include <vector>

struct EscapeCase {
  const char *name;
  std::string text;
  std::string carried;
};

inline std::string HighBytes() {
  std::string bytes;
  for (int c = 0x80; c <= 0xFF; c++) bytes.push_back(static_cast<char>(c));
  return bytes;
}

inline const std::vector<EscapeCase> &EscapeCases() {
  static const std::vector<EscapeCase> cases = {
      {"carriage return", "ssid\rforged", "ssid\\rforged"},
      {"line feed in the middle", "a\n6 forged: line", "a\\n6 forged: line"},
      {"final line feed stays", "ends here\n", "ends here\n"},
      {"only the last of two final line feeds", "two\n\n", "two\\n\n"},
      {"a lone line feed", "\n", "\n"},
      {"tab", "a\tb", "a\\tb"},
      {"escape and delete", "\x1b[2J\x7f", "\\x1b[2J\\x7f"},
      {"other control bytes", "\x01-\x1f", "\\x01-\\x1f"},
      {"bytes of 0x80 and above stay", HighBytes(), HighBytes()},
      {"backslash stays", "a\\nb\\x41", "a\\nb\\x41"},
      {"CR LF then a text", "x\r\n[DHCP]\nOption66=evil", "x\\r\\n[DHCP]\\nOption66=evil"},
  };
  return cases;
}

#endif
