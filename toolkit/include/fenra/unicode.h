#pragma once
// Unicode character facts and case mapping, from the system's Unicode library. The library is
// loaded on the first call that needs it, not at start: plain ASCII text is lower-cased and
// trimmed from its own bytes, so a window that never lower-cases non-ASCII text or selects a
// word never maps it. Without the library the answers cover ASCII only.

#include <cstdint>
#include <string>
#include <string_view>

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

// The code point that ends just before byte `i` of `s` (never reaching before `start`), with `i`
// moved to its first byte; negative for an ill-formed sequence, which then covers one byte.
std::int32_t unicode_utf8_previous(const std::uint8_t* s, std::int32_t start, std::int32_t& i);

}  // namespace fenra
