#pragma once
// Reading the digits typed into a time field.

#include <cstdint>
#include <optional>
#include <string_view>

namespace fenra {

// The ASCII digits of the text read as one number, at most max; none without digits or when the
// number does not fit 32 bits.
std::optional<std::uint32_t> parse_clamped_digits(std::string_view text, std::uint8_t max);

}  // namespace fenra
