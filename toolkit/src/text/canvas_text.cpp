/*
 * Shapes text into glyphs with per-character font fallback and caches the result per thread.
 * shape_with_fallback splits the first paragraph into bidi runs and cuts each run where the chosen
 * font changes. It then shapes each piece and rebases the glyph clusters onto the whole text.
 * Results are stored under the base font's address, the exact bits of the pixel size and the text.
 * The whole cache is emptied when adding an entry would exceed its entry or byte bound.
 */
#include "text/canvas_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

#include "text/bidi.h"

namespace fenra {

// ---- shaped-run cache

namespace {

struct RunKey {
  const RasterFont* font;
  std::uint32_t px_bits;
  std::string text;
  bool operator==(const RunKey&) const = default;
};

struct RunKeyHash {
  std::size_t operator()(const RunKey& k) const {
    std::size_t h = std::hash<std::string>()(k.text);
    // Folds each hash into the running value in turn, so keys that differ only in font or size
    // spread apart.
    h ^= std::hash<const void*>()(k.font) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::uint32_t>()(k.px_bits) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

// An entry also holds its base font, so the identity in the key cannot be taken by another
// font while the entry exists.
struct RunCache {
  std::unordered_map<RunKey, std::pair<ShapedRun, FontHandle>, RunKeyHash> map;
  std::size_t bytes = 0;
};

// Estimates an entry's memory, which RunCache::bytes sums against kShapedRunCacheBytes. It counts
// the key string's capacity, not its length.
std::size_t run_entry_bytes(const RunKey& key, const std::vector<RunGlyph>& glyphs) {
  return sizeof(RunKey) + key.text.capacity() + sizeof(std::vector<RunGlyph>) +
         glyphs.size() * sizeof(RunGlyph) + 64;
}

RunCache& run_cache() {
  // Each thread has its own cache, so no locking is done, and clearing affects only the calling
  // thread.
  thread_local RunCache cache;
  return cache;
}

}  // namespace

void clear_shaped_run_cache() {
  run_cache().map.clear();
  run_cache().bytes = 0;
}
std::size_t shaped_run_cache_size() {
  return run_cache().map.size();
}
std::size_t shaped_run_cache_bytes() {
  return run_cache().bytes;
}

ShapedRun shape_with_fallback(std::string_view text, const FontRef& base,
                              const FontRef& last_resort, float px) {
  if (text.empty()) return std::make_shared<const std::vector<RunGlyph>>();
  RunCache& cache = run_cache();
  // The size is keyed by its exact bit pattern, so 12.0f and 12.0001f are separate entries.
  RunKey key{base.font.get(), std::bit_cast<std::uint32_t>(px), std::string(text)};
  if (auto it = cache.map.find(key); it != cache.map.end()) return it->second.first;

  const DecodedText d = decode_utf8(text);
  const auto runs = visual_runs(d.chars);
  const bool base_usable = base.font && !base.shaping_data().empty();
  const bool last_usable = last_resort.font && !last_resort.shaping_data().empty();

  auto glyphs = std::make_shared<std::vector<RunGlyph>>();
  struct Segment {
    std::size_t start, end;
    std::optional<FontRef> font;
    const RasterFont* id() const { return font ? font->font.get() : nullptr; }
  };
  std::vector<Segment> segments;
  for (const auto& run : runs) {
    const bool rtl = run.level % 2 == 1;
    segments.clear();
    // Each character takes the base font if that font has the character, else a fallback font,
    // else the last-resort font, else none. Neighbouring characters with the same font, including
    // those with none, join into one segment.
    for (std::size_t i = run.start; i < run.end; ++i) {
      const char32_t c = d.chars[i];
      std::optional<FontRef> f;
      if (base_usable && base.font->has_char(c)) {
        f = base;
      } else if (auto fb = fallback_font_for_char(c)) {
        f = std::move(fb);
      } else if (last_usable) {
        f = last_resort;
      }
      const RasterFont* id = f ? f->font.get() : nullptr;
      if (!segments.empty() && segments.back().id() == id) {
        segments.back().end = i + 1;
      } else {
        segments.push_back({i, i + 1, std::move(f)});
      }
    }
    // Within a right-to-left run the logically first segment is the rightmost.
    if (rtl) std::reverse(segments.begin(), segments.end());
    for (const auto& seg : segments) {
      if (!seg.font) continue;  // characters no font supplies are dropped
      const std::string_view piece =
          text.substr(d.offsets[seg.start], d.offsets[seg.end] - d.offsets[seg.start]);
      // Shaper clusters count from the start of the piece; adding the piece's first byte makes
      // them count from the start of text. For example, cluster 2 in a piece starting at byte 5
      // becomes 7.
      const auto at = static_cast<std::uint32_t>(d.offsets[seg.start]);
      for (const auto& g : shape_text(piece, *seg.font, rtl, px)) {
        glyphs->push_back(RunGlyph{seg.font->font, g.glyph_id, g.x_advance, g.x_offset, g.y_offset,
                                   at + g.cluster});
      }
    }
  }
  ShapedRun run = glyphs;
  const std::size_t cost = run_entry_bytes(key, *glyphs);
  // A run larger than the whole budget is shaped every time rather than cached.
  if (cost > kShapedRunCacheBytes) return run;
  // Reaching either bound drops every entry at once, and the byte count restarts from this entry.
  if (cache.map.size() >= kShapedRunCacheLimit || cache.bytes + cost > kShapedRunCacheBytes) {
    cache.map.clear();
    cache.bytes = 0;
  }
  cache.map.emplace(std::move(key), std::make_pair(run, base.font));
  cache.bytes += cost;
  return run;
}

}  // namespace fenra
