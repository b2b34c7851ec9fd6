/*
 * Finds Unicode white space in UTF-8 text by decoding one code point at a time and testing it
 * against the White_Space set. Trimming and splitting both work on byte offsets of the input, so
 * every piece they return holds whole code points.
 */
#include "system/utf8_text.h"

#include <cstdint>

namespace talvio {

namespace {

// Decodes one code point at `i` of valid UTF-8 and advances `i`.
char32_t decode_at(std::string_view s, size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // The lead byte gives the count of continuation bytes, and the mask keeps its payload bits: for
  // C3 A9, extra is 1, cp starts at 0x03 and becomes 0x03 << 6 | 0x29 = 0xE9.
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : 1;
  char32_t cp = b0 & (0x3F >> extra);
  ++i;
  for (int k = 0; k < extra && i < s.size(); ++k, ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  }
  return cp;
}

// The Unicode White_Space property.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t next = start;
    if (!is_space(decode_at(text, next))) break;
    start = next;
  }
  size_t end = start;
  // Moves only past non-space code points: for "  a b " start is 2, this ends at 5, and the result
  // is "a b". All-space text gives an empty view.
  size_t last_non_space_end = start;
  while (end < text.size()) {
    size_t next = end;
    if (!is_space(decode_at(text, next))) last_non_space_end = next;
    end = next;
  }
  return text.substr(start, last_non_space_end - start);
}

std::vector<std::string> split_unicode_space(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  size_t word_start = std::string_view::npos;
  while (i < text.size()) {
    // `at` keeps the code point's first byte, because decode_at has already moved `i` past it.
    size_t at = i;
    bool space = is_space(decode_at(text, i));
    if (space) {
      if (word_start != std::string_view::npos) {
        words.emplace_back(text.substr(word_start, at - word_start));
        word_start = std::string_view::npos;
      }
    } else if (word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  if (word_start != std::string_view::npos) words.emplace_back(text.substr(word_start));
  return words;
}

}  // namespace talvio
