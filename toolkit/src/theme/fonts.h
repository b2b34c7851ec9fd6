#pragma once
// The active theme's font families loaded for text drawing.

#include <optional>
#include <string>
#include <unordered_map>

#include "fenra/theme_model.h"
#include "text/shaping.h"

namespace fenra {

// Reads and parses every source; files that cannot be read or parsed are left out with one
// line on standard error each.
FontSet load_theme_fonts(const std::unordered_map<std::string, FontFamily>& families);

// None when the active theme has no font families (the built-in theme has none).
std::optional<FontSet> theme_fonts();

}  // namespace fenra
