#pragma once

#include <cstdint>

namespace fenra {

enum class FontStyle : std::uint8_t { Normal = 0, Italic = 1 };

// Display names used in diagnostics.
inline const char* font_style_name(FontStyle s) {
  return s == FontStyle::Italic ? "Italic" : "Normal";
}

}  // namespace fenra
