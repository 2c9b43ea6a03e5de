// The words of a space-separated list, without a stream (and its locale).
#ifndef PLATFORM_DHCP_WORD_LIST_H
#define PLATFORM_DHCP_WORD_LIST_H

#include <string>
#include <vector>

// The words of text, split at spaces, tabs, newlines, vertical tabs, form
// feeds and carriage returns; no empty words.
std::vector<std::string> SplitWords(const std::string &text);

#endif
