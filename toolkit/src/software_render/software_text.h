#pragma once
// The software canvas's text: its rasterised-glyph cache and the fonts it draws with. Shaping
// is the text folder's, shared with the GLES canvas.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "text/canvas_text.h"
#include "text/system_fonts.h"

namespace fenra {

// Bounds of a glyph cache: entries and bytes held (coverage pixels and the entries).
inline constexpr std::size_t kGlyphCacheLimit = 8192;
inline constexpr std::size_t kGlyphCacheBytes = 1024 * 1024;

struct GlyphKey {
  const RasterFont* font = nullptr;
  float px = 0;
  std::uint16_t glyph = 0;
  bool operator==(const GlyphKey& o) const;
};

struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const;
};

// Rasterised glyphs of one canvas. When an entry more would pass kGlyphCacheLimit entries or
// kGlyphCacheBytes, half of the entries go first.
class GlyphCache {
 public:
  const RasterGlyph& get(const FontHandle& font, float px, std::uint32_t glyph);
  std::size_t size() const { return map_.size(); }
  // The bytes held: coverage pixels and the entries themselves.
  std::size_t bytes() const { return bytes_; }
  bool contains(const GlyphKey& key) const { return map_.count(key) != 0; }
  const RasterGlyph* find(const GlyphKey& key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<GlyphKey, RasterGlyph, GlyphKeyHash> map_;
  std::size_t bytes_ = 0;
};

// What one cached glyph costs.
std::size_t glyph_entry_bytes(const RasterGlyph& glyph);

// What a software canvas keeps for text: its fonts and its glyph cache.
struct SoftwareTextState {
  FontRef primary;
  std::shared_ptr<const FontSet> theme_fonts;
  GlyphCache glyphs;
};

std::shared_ptr<SoftwareTextState> make_software_text_state();

// The primary font when it has c, else the first fallback font that has it, else the primary.
FontRef software_font_for_char(const FontRef& primary, char32_t c);

}  // namespace fenra
