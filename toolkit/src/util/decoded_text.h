#pragma once
// UTF-8 as the text code walks it: scalar values with the byte offset of each. It sits below
// the canvas and the text engine, which both step through text by character.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fenra/utf8.h"

namespace fenra {

// Decodes UTF-8 into scalar values with the byte offset of each (and the end offset last);
// invalid bytes read as U+FFFD, one byte each.
struct DecodedText {
  std::u32string chars;
  std::vector<std::size_t> offsets;
};
inline DecodedText decode_utf8(std::string_view s) {
  DecodedText d;
  d.chars.reserve(s.size());
  d.offsets.reserve(s.size() + 1);
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    char32_t c = 0xFFFD;
    std::size_t len = 1;
    auto cont = [&](std::size_t k) { return i + k < s.size() && utf8_continuation(s[i + k]); };
    auto at = [&](std::size_t k) {
      return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F);
    };
    if (b0 < 0x80) {
      c = b0;
    } else if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2 && cont(1)) {
      c = (static_cast<char32_t>(b0 & 0x1F) << 6) | at(1);
      len = 2;
    } else if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
      const char32_t v = (static_cast<char32_t>(b0 & 0x0F) << 12) | (at(1) << 6) | at(2);
      if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
        c = v;
        len = 3;
      }
    } else if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
      const char32_t v =
          (static_cast<char32_t>(b0 & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
      if (v >= 0x10000 && v <= 0x10FFFF) {
        c = v;
        len = 4;
      }
    }
    d.chars.push_back(c);
    d.offsets.push_back(i);
    i += len;
  }
  d.offsets.push_back(s.size());
  return d;
}

}  // namespace fenra
