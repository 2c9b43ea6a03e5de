// Key updates in INI files: "[section]" headers followed by "key=value" lines.
#ifndef PLATFORM_CFG_INI_FILE_H
#define PLATFORM_CFG_INI_FILE_H

#include <string>

namespace cfg {

// True when the three texts can stand in an INI line without changing its
// structure (no line breaks; no "=" in the key; no brackets in the section).
bool IniTextsValid(const char *section, const char *key, const char *value);

// The INI text with key=value in [section]: an existing key's line is
// replaced, a new key goes after the section's last entry, a new section
// at the end. Everything else stays as it was.
std::string SetIniValue(const std::string &text, const std::string &section, const std::string &key,
                        const std::string &value);

}  // namespace cfg

#endif
