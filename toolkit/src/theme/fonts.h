#pragma once
// The active theme's font families loaded for text drawing.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "fenra/theme_model.h"
#include "text/shaping.h"

namespace fenra {

// A theme's font file above this size is skipped unread (a font of every script of a language
// family fits in it many times).
inline constexpr std::size_t kThemeFontLimit = 32u << 20;

// Reads and parses every source; files that cannot be read or parsed are left out with one
// line on standard error each.
FontSet load_theme_fonts(const std::unordered_map<std::string, FontFamily>& families);

// None when the active theme has no font families (the built-in theme has none).
std::optional<FontSet> theme_fonts();

}  // namespace fenra
