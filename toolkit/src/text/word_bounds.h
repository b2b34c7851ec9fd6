#pragma once
// Word boundaries for double-tap selection.

#include <cstddef>
#include <string_view>
#include <utility>

namespace fenra {

// (start, end) byte offsets of the word around `offset` (a character boundary); letters, digits
// and "_" form words. start == end when the offset touches no word.
std::pair<std::size_t, std::size_t> word_bounds_at(std::string_view text, std::size_t offset);

}  // namespace fenra
