#include "text/word_bounds.h"

#include <unicode/utf8.h>

#include <algorithm>

#include "fenra/unicode.h"

namespace fenra {

namespace {

// Alphabetic (letters and the vowel signs that Indic scripts build words with) or numeric
// (digits, letter numbers such as Roman numerals, other numbers such as fractions), or "_".
bool is_word_char(UChar32 c) {
  const auto u = static_cast<char32_t>(c);
  return c == '_' || unicode_alphabetic(u) || unicode_numeric(u);
}

}  // namespace

std::pair<std::size_t, std::size_t> word_bounds_at(std::string_view text, std::size_t offset) {
  if (text.empty()) return {0, 0};
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  auto len = static_cast<std::int32_t>(text.size());
  auto p = static_cast<std::int32_t>(std::min(offset, text.size()));
  std::int32_t start = p;
  while (start > 0) {
    std::int32_t i = start;
    const UChar32 c = unicode_utf8_previous(s, 0, i);
    if (c < 0 || !is_word_char(c)) break;
    start = i;
  }
  std::int32_t end = p;
  while (end < len) {
    std::int32_t i = end;
    UChar32 c;
    U8_NEXT(s, i, len, c);
    if (c < 0 || !is_word_char(c)) break;
    end = i;
  }
  return {static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
}

}  // namespace fenra
