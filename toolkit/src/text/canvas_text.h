#pragma once
// Text on the canvases: shaping with per-character font fallback and bidirectional runs, shared
// by both canvas kinds through a per-thread cache of shaped runs.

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

// Bounds of the shaped-run cache: entries and bytes held (glyph records and keys).
inline constexpr std::size_t kShapedRunCacheLimit = 8192;
inline constexpr std::size_t kShapedRunCacheBytes = 512 * 1024;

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

}  // namespace fenra
