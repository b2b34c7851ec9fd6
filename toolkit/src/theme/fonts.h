#pragma once
// The active theme's font families loaded for text drawing.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include "fenra/theme_model.h"
#include "text/shaping.h"

namespace fenra {

// A theme's font file above this size is skipped unread (a font of every script of a language
// family fits in it many times).
inline constexpr std::size_t kThemeFontLimit = 32u << 20;
// All the font files of one theme together; a file that would take them past it is skipped.
inline constexpr std::size_t kThemeFontsLimit = 64u << 20;

// Reads and parses every source. A file named by several sources (a family's weights all in one
// collection, say) is read and parsed once and shared by them. Files that cannot be read or
// parsed, would take the theme's fonts past `total_limit` bytes, or cannot be held in memory
// are left out with one line on standard error each.
FontSet load_theme_fonts(const std::unordered_map<std::string, FontFamily>& families,
                         std::size_t total_limit = kThemeFontsLimit);

// The active theme's fonts, loaded the first time they are asked for and shared by every canvas
// until another theme becomes active; null when the theme has no font families (the built-in
// theme has none).
std::shared_ptr<const FontSet> theme_fonts();

}  // namespace fenra
