/*
 * Shapes UTF-8 text with HarfBuzz and picks fonts from a font set by family, weight and style.
 * Each face is first checked with FaceTables and then wrapped as a HarfBuzz font scaled to its own
 * units per em. shape_with then turns positions into pixels by multiplying them by size over units
 * per em. The FontRef overload keeps these fonts per thread, keyed by the bytes' address and the
 * face index. find_font searches a family first and then its fallback families.
 */
#include "text/shaping.h"

#include <hb-ot.h>
#include <hb.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace fenra {

namespace {

// One deleter type with an overload per HarfBuzz object lets HbPtr serve all four object kinds.
struct HbDeleter {
  void operator()(hb_blob_t* p) const { hb_blob_destroy(p); }
  void operator()(hb_face_t* p) const { hb_face_destroy(p); }
  void operator()(hb_font_t* p) const { hb_font_destroy(p); }
  void operator()(hb_buffer_t* p) const { hb_buffer_destroy(p); }
};
template <class T>
using HbPtr = std::unique_ptr<T, HbDeleter>;

// A shaper font for one face with its units per em.
struct ShaperFont {
  HbPtr<hb_font_t> font;
  std::uint16_t upem = 0;
};

// None when the bytes hold no usable face at that index. The shaper would take corrupt bytes or
// a missing face as an empty face with a default em, so our own reading of the tables decides.
std::optional<ShaperFont> make_shaper_font(FontBytesView bytes, std::uint32_t face_index) {
  auto tables = FaceTables::parse(bytes, face_index);
  if (!tables) return std::nullopt;
  const std::uint16_t upem = tables->units_per_em().value_or(0);
  // hb_blob_create takes an unsigned length, so larger data cannot be passed to it.
  if (upem == 0 || bytes.size() > UINT32_MAX) return std::nullopt;
  // Read-only mode with no destroy callback means HarfBuzz reads the caller's bytes in place, so
  // the bytes must outlive the returned font.
  HbPtr<hb_blob_t> blob(hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                       nullptr, nullptr));
  HbPtr<hb_face_t> face(hb_face_create(blob.get(), face_index));
  // On bad input hb_face_create returns the shared empty face, which is checked for here.
  if (!face || face.get() == hb_face_get_empty()) return std::nullopt;
  ShaperFont f;
  f.font.reset(hb_font_create(face.get()));
  f.upem = upem;
  // Setting the scale equal to units per em makes HarfBuzz report positions in font units.
  hb_font_set_scale(f.font.get(), upem, upem);
  return f;
}

std::vector<ShapedGlyph> shape_with(const ShaperFont& font, std::string_view text,
                                    bool right_to_left, float size) {
  HbPtr<hb_buffer_t> buf(hb_buffer_create());
  // The buffer's clusters are byte offsets into text; canvas_text rebases them and caret_stops
  // reads them.
  hb_buffer_add_utf8(buf.get(), text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  hb_buffer_set_direction(buf.get(), right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  // The script comes from the text; the language stays unset so that results do not depend
  // on the process locale.
  hb_buffer_guess_segment_properties(buf.get());
  hb_buffer_set_language(buf.get(), HB_LANGUAGE_INVALID);
  hb_shape(font.font.get(), buf.get(), nullptr, 0);

  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf.get(), &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf.get(), &n);
  // For example, 1000 units per em at size 16 scale an advance of 500 to 8 pixels.
  const float scale = size / static_cast<float>(font.upem);
  std::vector<ShapedGlyph> out;
  out.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    out.push_back(ShapedGlyph{info[i].codepoint, static_cast<float>(pos[i].x_advance) * scale,
                              static_cast<float>(pos[i].x_offset) * scale,
                              static_cast<float>(pos[i].y_offset) * scale, info[i].cluster});
  }
  return out;
}

// This thread's shaper fonts by font bytes; an entry holds while its bytes live.
struct ShaperFontEntry {
  std::weak_ptr<const FontBytes> bytes;
  std::optional<ShaperFont> font;
};

constexpr std::size_t kShaperFontLimit = 64;

}  // namespace

std::vector<ShapedGlyph> shape_text(std::string_view text, FontBytesView font_bytes,
                                    std::uint32_t face_index, bool right_to_left, float size) {
  // Lengths above INT32_MAX cannot be passed through the int arguments of hb_buffer_add_utf8.
  if (text.empty() || text.size() > INT32_MAX) return {};
  // Nothing is cached on this path; the shaper font is built and destroyed within this call.
  const auto font = make_shaper_font(font_bytes, face_index);
  if (!font) return {};
  return shape_with(*font, text, right_to_left, size);
}

std::vector<ShapedGlyph> shape_text(std::string_view text, const FontRef& font, bool right_to_left,
                                    float size) {
  if (text.empty() || text.size() > INT32_MAX || !font.bytes) return {};
  thread_local std::map<std::pair<const FontBytes*, std::uint32_t>, ShaperFontEntry> fonts;
  const auto key = std::make_pair(font.bytes.get(), font.face_index);
  auto it = fonts.find(key);
  // An expired weak pointer means the bytes were freed and the address may now hold other bytes,
  // so the entry is dropped and rebuilt.
  if (it != fonts.end() && it->second.bytes.expired()) {
    fonts.erase(it);
    it = fonts.end();
  }
  if (it == fonts.end()) {
    // At the limit, every entry is dropped at once.
    if (fonts.size() >= kShaperFontLimit) fonts.clear();
    // A face that cannot be shaped is stored as none, so it is not parsed again while its bytes
    // live.
    ShaperFontEntry entry{font.bytes, make_shaper_font(font.shaping_data(), font.face_index)};
    it = fonts.emplace(key, std::move(entry)).first;
  }
  if (!it->second.font) return {};
  return shape_with(*it->second.font, text, right_to_left, size);
}

namespace {

std::optional<FontHandle> nearest(const FontSet& set, const std::string& family,
                                  std::uint16_t weight, const FontStyle* style) {
  std::optional<FontHandle> best;
  int best_diff = 0;
  for (const auto& [key, font] : set.fonts) {
    if (std::get<0>(key) != family) continue;
    if (style != nullptr && std::get<2>(key) != *style) continue;
    // For example, weights 400 and 700 for a request of 500 give distances 100 and 200, so 400
    // wins.
    const int diff = std::abs(static_cast<int>(std::get<1>(key)) - static_cast<int>(weight));
    // Among equally near weights the first met in the map's order stays.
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
  // visited stops fallback chains that lead back to a family already tried.
  if (!visited.insert(family).second) return std::nullopt;
  // Preference runs from the exact key to the nearest weight in the same style, then the nearest
  // weight in any style, then each fallback family in turn with the same request.
  if (auto it = set.fonts.find({family, weight, style}); it != set.fonts.end()) return it->second;
  if (auto f = nearest(set, family, weight, &style)) return f;
  if (auto f = nearest(set, family, weight, nullptr)) return f;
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
