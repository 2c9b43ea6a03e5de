// Section files and INI files read back whatever was in them, and a value
// always survives its escaping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ini_file.h"
#include "section_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);

  cfg::SectionValues once = cfg::ParseSection(text);
  if (cfg::ParseSection(cfg::FormatSection(once)) != once) abort();

  std::string value = text.substr(0, text.find('\0'));
  if (cfg::UnescapeValue(cfg::EscapeValue(value)) != value) abort();
  cfg::SectionValues one{{7, value}};
  if (cfg::ParseSection(cfg::FormatSection(one)) != one) abort();

  std::string ini = cfg::SetIniValue(text, "DHCP", "url", "x");
  if (cfg::SetIniValue(ini, "DHCP", "url", "x") != ini) abort();
  return 0;
}
