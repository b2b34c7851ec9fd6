#pragma once
// The UTF-8 rules the toolkit and the application share: where a character starts, and whether
// bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
// Environment variables, tool output, clipboard text and the files we read count as text only
// when they pass; where text must be shown anyway, the bytes that fail are replaced.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace fenra {

// Whether the byte goes on with a character (10xxxxxx) rather than starting one.
constexpr bool utf8_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The first byte of the character that the offset `at` falls in, so that a cut or an edit there
// splits no character: `at` itself where a character starts, the end where `at` is at or past
// it, else the nearest start before it (0 at the latest).
constexpr std::size_t utf8_char_start(std::string_view s, std::size_t at) {
  if (at >= s.size()) return s.size();
  while (at > 0 && utf8_continuation(s[at])) --at;
  return at;
}

struct Utf8Sequence {
  char32_t code = 0;
  // Bytes taken: the whole character, or for an ill-formed sequence the longest start of one
  // (at least 1), which a lossy reading replaces by a single U+FFFD.
  std::size_t length = 0;
  bool valid = false;
};

// The character at the start of `s`, which must not be empty.
inline Utf8Sequence utf8_sequence_at(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need = 0;
  char32_t code = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    code = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    code = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong below U+0800
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    code = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong below U+10000
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return {0, 1, false};
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (i >= s.size()) return {0, i, false};
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < lo || b > hi) return {0, i, false};
    lo = 0x80;
    hi = 0xBF;
    code = (code << 6) | (b & 0x3F);
  }
  return {code, need + 1, true};
}

// Where the run of ASCII bytes that starts at `from` ends (s.size() when it runs to the end),
// read eight and sixteen bytes at a time: the texts we check are nearly all ASCII, and a
// desktop entry may hold a megabyte of it.
inline std::size_t ascii_run_end(std::string_view s, std::size_t from) {
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  const char* p = s.data();
  std::size_t i = from;
  const std::size_t n = s.size();
  for (; i + 16 <= n; i += 16) {
    std::uint64_t w[2];
    std::memcpy(w, p + i, 16);
    if (((w[0] | w[1]) & kHigh) == 0) continue;
    // The first byte with its high bit set: in memory order, whichever way words are stored.
    const auto first = [](std::uint64_t high) {
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(high)
                                                                 : std::countl_zero(high);
      return static_cast<std::size_t>(bit / 8);
    };
    if ((w[0] & kHigh) != 0) return i + first(w[0] & kHigh);
    return i + 8 + first(w[1] & kHigh);
  }
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

inline bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  for (;;) {
    i = ascii_run_end(s, i);
    if (i == s.size()) return true;
    // Two-byte characters (Latin, Greek, Cyrillic...) are the most common among ASCII.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < s.size() && utf8_continuation(s[i + 1])) {
      i += 2;
      continue;
    }
    const Utf8Sequence c = utf8_sequence_at(s.substr(i));
    if (!c.valid) return false;
    i += c.length;
  }
}

// `s` with each ill-formed sequence replaced by U+FFFD.
inline std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const Utf8Sequence c = utf8_sequence_at(s);
    if (c.valid)
      out.append(s.substr(0, c.length));
    else
      out.append("\xEF\xBF\xBD");
    s.remove_prefix(c.length);
  }
  return out;
}

}  // namespace fenra
