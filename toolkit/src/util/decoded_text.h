#pragma once
// UTF-8 as the text code walks it: scalar values with the byte offset of each. It sits below
// the canvas and the text engine, which both step through text by character.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fenra {

// Decodes UTF-8 into scalar values with the byte offset of each (and the end offset last);
// invalid bytes read as U+FFFD, one byte each.
struct DecodedText {
  std::u32string chars;
  std::vector<std::size_t> offsets;
};
DecodedText decode_utf8(std::string_view text);

}  // namespace fenra
