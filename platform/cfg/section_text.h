// Text form of one section: "key=value" lines, values escaped so that any
// text (newline, tab, backslash, "=") comes back as it was stored.
#ifndef PLATFORM_CFG_SECTION_TEXT_H
#define PLATFORM_CFG_SECTION_TEXT_H

#include <map>
#include <string>

namespace cfg {

using SectionValues = std::map<int, std::string>;

std::string EscapeValue(const std::string &value);
std::string UnescapeValue(const std::string &text);

// Lines sorted by key.
std::string FormatSection(const SectionValues &values);
// Skips blank lines, "#" comments and lines without a decimal key.
SectionValues ParseSection(const std::string &text);

// Strict decimal of the whole text into an int; false otherwise.
bool ParseDecimal(const std::string &text, int *out);

}  // namespace cfg

#endif
