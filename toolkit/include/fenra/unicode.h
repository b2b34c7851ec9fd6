#pragma once
// Unicode character facts, case mapping and grapheme clusters, from the system's Unicode library.
// The library is loaded on the first call that needs it, not at start: plain ASCII text is
// lower-cased, trimmed and split into characters from its own bytes, so a window that never
// lower-cases non-ASCII text, selects a word or cuts a word of marks or emoji never maps it.
// Without the library the answers cover ASCII only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fenra {

// The full lower-case mapping of the root locale (final sigma included), the same whatever the
// interface language. Each ill-formed sequence in `utf8` reads as U+FFFD.
std::string unicode_lower(std::string_view utf8);

// `utf8` without its leading and trailing white space (the White_Space property), lower-cased
// as unicode_lower does.
std::string unicode_trim_lower(std::string_view utf8);

// Alphabetic property: letters and the vowel signs that Indic scripts build words with.
bool unicode_alphabetic(char32_t c);

// Numbers: decimal digits, letter numbers (Roman numerals) and other numbers (fractions).
bool unicode_numeric(char32_t c);

// Where the extended grapheme clusters of `utf8` start, as byte offsets in increasing order: what
// a reader takes for one character (a letter with its marks and vowel signs, an emoji with its
// skin tone and the emoji a joiner joins to it, a flag's two letters) lies between two starts,
// never across one. 0 comes first for a text that is not empty; the end is not among them. A text
// of characters that join nothing (Latin, Greek, Cyrillic, common punctuation) is read from its
// own bytes; without the library every character starts a cluster.
std::vector<std::size_t> unicode_grapheme_starts(std::string_view utf8);

// The code point that ends just before byte `i` of `s` (never reaching before `start`), with `i`
// moved to its first byte; negative for an ill-formed sequence, which then covers one byte.
std::int32_t unicode_utf8_previous(const std::uint8_t* s, std::int32_t start, std::int32_t& i);

}  // namespace fenra
