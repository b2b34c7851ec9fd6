#pragma once
// Text on the canvases: shaping with per-character font fallback and bidirectional runs (shared
// by both canvas kinds through a per-thread cache of shaped runs), and the software canvas's
// rasterised-glyph cache and coverage blending.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/system_fonts.h"
#include "text/shaping.h"
#include "util/decoded_text.h"

namespace fenra {

class SoftwareCanvas;

// One glyph of a shaped run, with the font it was shaped in; pixels at the run's pixel size.
// `cluster` is the byte offset, in the run's text, of the first character the glyph draws.
struct RunGlyph {
  FontHandle font;
  std::uint32_t glyph_id = 0;
  float x_advance = 0;
  float x_offset = 0;
  float y_offset = 0;
  std::uint32_t cluster = 0;
};

using ShapedRun = std::shared_ptr<const std::vector<RunGlyph>>;

// Bounds of the text caches: entries and bytes held (pixels, glyph records and keys).
inline constexpr std::size_t kShapedRunCacheLimit = 8192;
inline constexpr std::size_t kShapedRunCacheBytes = 512 * 1024;
inline constexpr std::size_t kGlyphCacheLimit = 8192;
inline constexpr std::size_t kGlyphCacheBytes = 1024 * 1024;

// Shapes the first paragraph of text in visual order: bidirectional runs, each cut where the
// chosen font changes (the base font when it has the character and shaping data, else the
// first fallback font that has it, else the last-resort font). Cached per thread by base font,
// pixel size (exact bits) and text.
ShapedRun shape_with_fallback(std::string_view text, const FontRef& base,
                              const FontRef& last_resort, float px);

// Empties this thread's shaped-run cache (fonts changed).
void clear_shaped_run_cache();
std::size_t shaped_run_cache_size();
// The bytes this thread's shaped-run cache holds (at most kShapedRunCacheBytes).
std::size_t shaped_run_cache_bytes();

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
