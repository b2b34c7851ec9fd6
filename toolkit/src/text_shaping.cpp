/*
 * Turns a UTF-8 run into positioned glyphs with HarfBuzz and picks a theme font by family, weight
 * and style. shape_text checks the face with FaceTables, then builds a blob, face, font and buffer
 * for each call, all released by HbPtr. It shapes at a scale of one unit per font unit and
 * converts the positions to pixels. find_font tries an exact key, then the nearest weight in the
 * same style, then the nearest weight in any style, then each fallback family in turn, sharing one
 * visited set across the recursion.
 */
#include "text_shaping.h"

#include <hb-ot.h>
#include <hb.h>

#include <cstdlib>
#include <memory>
#include <set>

namespace fenra {

namespace {

// A single deleter type with one overload per HarfBuzz object lets one alias template own all
// four.
struct HbDeleter {
  void operator()(hb_blob_t* p) const { hb_blob_destroy(p); }
  void operator()(hb_face_t* p) const { hb_face_destroy(p); }
  void operator()(hb_font_t* p) const { hb_font_destroy(p); }
  void operator()(hb_buffer_t* p) const { hb_buffer_destroy(p); }
};
template <class T>
using HbPtr = std::unique_ptr<T, HbDeleter>;

}  // namespace

std::vector<ShapedGlyph> shape_text(std::string_view text, FontBytesView font_bytes,
                                    std::uint32_t face_index, bool right_to_left, float size) {
  std::vector<ShapedGlyph> out;
  if (text.empty()) return out;
  // The shaper would accept corrupt bytes or a missing face as an empty face with a default
  // em; our own reading of the tables decides instead.
  auto tables = FaceTables::parse(font_bytes, face_index);
  if (!tables) return out;
  const std::uint16_t upem = tables->units_per_em().value_or(0);
  if (upem == 0) return out;

  // The blob reads the caller's bytes in place, with no copy and no destroy callback, so they need
  // only outlive this call.
  HbPtr<hb_blob_t> blob(hb_blob_create(reinterpret_cast<const char*>(font_bytes.data()),
                                       static_cast<unsigned>(font_bytes.size()),
                                       HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  HbPtr<hb_face_t> face(hb_face_create(blob.get(), face_index));
  // HarfBuzz returns its shared empty face on failure rather than null, hence the second check.
  if (!face || face.get() == hb_face_get_empty()) return out;
  HbPtr<hb_font_t> font(hb_font_create(face.get()));
  // With the scale set to the em size, positions come back in font units.
  hb_font_set_scale(font.get(), upem, upem);
  HbPtr<hb_buffer_t> buf(hb_buffer_create());
  // The whole text is passed as context, so each cluster value is a byte offset into it.
  hb_buffer_add_utf8(buf.get(), text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  hb_buffer_set_direction(buf.get(), right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  // The script comes from the text; the language is left unset so results do not depend on the
  // process locale.
  hb_buffer_guess_segment_properties(buf.get());
  hb_buffer_set_language(buf.get(), HB_LANGUAGE_INVALID);
  hb_shape(font.get(), buf.get(), nullptr, 0);

  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf.get(), &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf.get(), &n);
  // Font units to pixels: with an em of 1000 units at 16 px, an advance of 600 becomes 9.6.
  const float scale = size / static_cast<float>(upem);
  out.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    // After shaping, an info entry's codepoint holds the glyph id.
    out.push_back(ShapedGlyph{info[i].codepoint, static_cast<float>(pos[i].x_advance) * scale,
                              static_cast<float>(pos[i].x_offset) * scale,
                              static_cast<float>(pos[i].y_offset) * scale});
  }
  return out;
}

namespace {

std::optional<FontHandle> nearest(const FontSet& set, const std::string& family,
                                  std::uint16_t weight, const FontStyle* style) {
  std::optional<FontHandle> best;
  int best_diff = 0;
  for (const auto& [key, font] : set.fonts) {
    if (std::get<0>(key) != family) continue;
    if (style != nullptr && std::get<2>(key) != *style) continue;
    const int diff = std::abs(static_cast<int>(std::get<1>(key)) - static_cast<int>(weight));
    // The comparison is strict, so on a tie the first entry in map order wins. Keys sort by
    // weight, so a request for 500 with 400 and 600 loaded picks 400.
    if (!best || diff < best_diff) {
      best = font;
      best_diff = diff;
    }
  }
  return best;
}

std::optional<FontHandle> find_font_in(const FontSet& set, const std::string& family,
                                       std::uint16_t weight, FontStyle style,
                                       std::set<std::string>& visited) {
  // A family already seen ends this branch, so a chain A to B to A stops, and no family is
  // searched twice.
  if (!visited.insert(family).second) return std::nullopt;
  if (auto it = set.fonts.find({family, weight, style}); it != set.fonts.end()) return it->second;
  if (auto f = nearest(set, family, weight, &style)) return f;
  if (auto f = nearest(set, family, weight, nullptr)) return f;
  // Fallbacks are searched depth first, each with the full exact, same-style and any-style
  // sequence.
  if (auto it = set.fallbacks.find(family); it != set.fallbacks.end()) {
    for (const auto& fb : it->second) {
      if (auto f = find_font_in(set, fb, weight, style, visited)) return f;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<FontHandle> find_font(const FontSet& set, const std::string& family,
                                    std::uint16_t weight, FontStyle style) {
  std::set<std::string> visited;
  return find_font_in(set, family, weight, style, visited);
}

}  // namespace fenra
