#pragma once
// How much text a field holds. Far more than any value typed or pasted into a settings field
// (a search, a network name, a Wi-Fi password), and little enough that editing, drawing and
// reading a full field out to assistive technologies stays quick: paste, typing, input methods
// and assistive technologies are all cut to it.

#include <cstddef>
#include <string_view>

namespace fenra {

inline constexpr std::size_t kTextFieldLimit = 4096;  // bytes of UTF-8

// The longest start of `text` of at most `room` bytes that ends on a character boundary.
std::string_view fit_text(std::string_view text, std::size_t room);

// The room left for text in a field holding `held` bytes.
inline std::size_t field_room(std::size_t held) {
  return held < kTextFieldLimit ? kTextFieldLimit - held : 0;
}

}  // namespace fenra
