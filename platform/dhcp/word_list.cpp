/*
 * Steps from the start of one word to the start of the next, so runs of separators yield no empty
 * words.
 */
#include "word_list.h"

std::vector<std::string> SplitWords(const std::string &text) {
  static const char kSpaces[] = " \t\n\v\f\r";
  std::vector<std::string> words;
  size_t start = text.find_first_not_of(kSpaces);
  while (start != std::string::npos) {
    size_t end = text.find_first_of(kSpaces, start);
    // With no separator after it, the last word runs to the end of the text.
    words.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    start = text.find_first_not_of(kSpaces, end);
  }
  return words;
}
