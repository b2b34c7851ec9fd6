#pragma once
// One run of text in one font turned into positioned glyphs, and the choice of a theme font
// family's font by weight and style.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fenra/theme_model.h"
#include "text/system_fonts.h"

namespace fenra {

// Pixels are font units x size / units per em. `cluster` is the byte offset, in the shaped text,
// of the first character of the glyph's cluster (the characters it draws together with others).
struct ShapedGlyph {
  std::uint32_t glyph_id = 0;
  float x_advance = 0;
  float x_offset = 0;
  float y_offset = 0;
  std::uint32_t cluster = 0;
  bool operator==(const ShapedGlyph&) const = default;
};

// Glyphs in the shaper's output order (left to right by adding up advances); empty when the
// bytes hold no usable face at that index.
std::vector<ShapedGlyph> shape_text(std::string_view text, FontBytesView font_bytes,
                                    std::uint32_t face_index, bool right_to_left, float size);

// The same for a loaded font; the shaper's face for the font's bytes is kept per thread, so
// repeated runs in one font skip setting it up.
std::vector<ShapedGlyph> shape_text(std::string_view text, const FontRef& font, bool right_to_left,
                                    float size);

// The active theme's loaded font families.
struct FontSet {
  using Key = std::tuple<std::string, std::uint16_t, FontStyle>;
  std::map<Key, FontHandle> fonts;
  std::map<std::string, std::vector<std::string>> fallbacks;
};

// Exact match, else the nearest weight of the same style, else the nearest weight of any style,
// else the family's fallback families in order. Each family is searched at most once per lookup,
// so a fallback chain that leads back to itself ends.
std::optional<FontHandle> find_font(const FontSet& set, const std::string& family,
                                    std::uint16_t weight, FontStyle style);

}  // namespace fenra
