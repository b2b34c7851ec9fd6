/*
 * Reads OpenType font files and collections straight from bytes. Every read is range-checked, so
 * short or corrupt data yields none instead of reading outside the span. FaceTables::parse locates
 * one face's table directory and checks that all of its records lie inside the bytes. table then
 * finds tables by tag, and the other queries read fixed fields of head, maxp and cmap through it.
 * Character lookup walks cmap's encoding records and decodes formats 0, 4, 6, 12 and 13.
 */
#include "text/font_tables.h"

#include <cstring>

namespace fenra {

namespace {

// Written as len <= size - off after checking off, so off + len can never overflow.
bool in_range(FontBytesView b, std::size_t off, std::size_t len) {
  return off <= b.size() && len <= b.size() - off;
}

std::optional<std::uint16_t> u16(FontBytesView b, std::size_t off) {
  if (!in_range(b, off, 2)) return std::nullopt;
  return static_cast<std::uint16_t>((b[off] << 8) | b[off + 1]);
}

std::optional<std::uint32_t> u32(FontBytesView b, std::size_t off) {
  if (!in_range(b, off, 4)) return std::nullopt;
  return (std::uint32_t{b[off]} << 24) | (std::uint32_t{b[off + 1]} << 16) |
         (std::uint32_t{b[off + 2]} << 8) | std::uint32_t{b[off + 3]};
}

bool is_sfnt_version(std::uint32_t v) {
  return v == 0x00010000u || v == 0x4F54544Fu /* OTTO */ || v == 0x74727565u /* true */;
}

constexpr std::uint32_t kTtcf = 0x74746366u;

// Looks c up in one subtable; none when the format is unknown or the subtable is cut short.
std::optional<std::uint32_t> subtable_lookup(FontBytesView t, std::uint16_t format, char32_t c) {
  const std::uint32_t cp = c;
  switch (format) {
    // Format 0 is a 256-entry array of byte glyph ids starting at offset 6.
    case 0: {
      if (cp > 255) return std::nullopt;
      if (!in_range(t, 6 + cp, 1)) return std::nullopt;
      return t[6 + cp];
    }
    case 4: {
      if (cp > 0xFFFF) return std::nullopt;
      auto seg2 = u16(t, 6);
      if (!seg2) return std::nullopt;
      const std::size_t segs = *seg2 / 2;
      // The format 4 layout is the endCode array at 14, one padding word, then the startCode,
      // idDelta and idRangeOffset arrays, each segs words long. Checking the end of the last array
      // covers every read below.
      const std::size_t ends = 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs,
                        ranges = deltas + 2 * segs;
      if (!in_range(t, ranges, 2 * segs)) return std::nullopt;
      // Segments are sorted by end code.
      std::size_t lo = 0, hi = segs;
      // Finds the first segment whose end code is at least cp.
      while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (*u16(t, ends + 2 * mid) < cp) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      if (lo >= segs) return std::nullopt;
      const std::uint16_t start = *u16(t, starts + 2 * lo);
      if (cp < start) return std::nullopt;
      const std::uint16_t delta = *u16(t, deltas + 2 * lo);
      const std::uint16_t range = *u16(t, ranges + 2 * lo);
      // The sum wraps at 16 bits. For example, cp 0x41 with delta 0xFFE3 gives 0x10024, which is
      // cut to 0x24.
      if (range == 0) return static_cast<std::uint16_t>(cp + delta);
      // A nonzero range offset counts in bytes from the range word itself into the glyph id array.
      const std::size_t at = ranges + 2 * lo + range + 2 * (cp - start);
      auto g = u16(t, at);
      // A zero entry is the missing glyph and is returned as 0 without the delta; an unreadable
      // entry gives none.
      if (!g || *g == 0) return g ? std::optional<std::uint32_t>(0) : std::nullopt;
      return static_cast<std::uint16_t>(*g + delta);
    }
    case 6: {
      // Format 6 is a dense glyph array for count codes starting at first.
      auto first = u16(t, 6), count = u16(t, 8);
      if (!first || !count || cp < *first || cp >= std::uint32_t{*first} + *count)
        return std::nullopt;
      auto g = u16(t, 10 + 2 * (cp - *first));
      if (!g) return std::nullopt;
      return *g;
    }
    case 12:
    case 13: {
      auto groups = u32(t, 12);
      if (!groups || !in_range(t, 16, std::size_t{*groups} * 12)) return std::nullopt;
      std::size_t lo = 0, hi = *groups;
      while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const std::size_t g = 16 + mid * 12;
        const std::uint32_t start = *u32(t, g), end = *u32(t, g + 4);
        if (cp < start) {
          hi = mid;
        } else if (cp > end) {
          lo = mid + 1;
        } else {
          const std::uint32_t glyph = *u32(t, g + 8);
          // Format 12 steps through consecutive glyphs, while format 13 gives the group's single
          // glyph. For example, a group starting at 0x4E00 with glyph 100 maps 0x4E05 to 105 under
          // format 12 and to 100 under format 13.
          return format == 12 ? glyph + (cp - start) : glyph;
        }
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::uint32_t face_count(FontBytesView bytes) {
  auto tag = u32(bytes, 0);
  if (!tag) return 0;
  // kTtcf marks a collection, whose face count is the word at offset 8.
  if (*tag == kTtcf) return u32(bytes, 8).value_or(0);
  return is_sfnt_version(*tag) ? 1 : 0;
}

std::optional<FaceTables> FaceTables::parse(FontBytesView bytes, std::uint32_t face_index) {
  auto tag = u32(bytes, 0);
  if (!tag) return std::nullopt;
  std::uint32_t dir = 0;
  if (*tag == kTtcf) {
    auto count = u32(bytes, 8);
    if (!count || face_index >= *count) return std::nullopt;
    auto off = u32(bytes, 12 + 4 * std::size_t{face_index});
    if (!off) return std::nullopt;
    dir = *off;
  } else if (face_index != 0) {
    return std::nullopt;
  }
  auto version = u32(bytes, dir);
  auto tables = u16(bytes, dir + 4);
  if (!version || !is_sfnt_version(*version) || !tables) return std::nullopt;
  // Each table record is 16 bytes and follows a 12-byte header. Checking all of them here lets
  // table read records without further checks.
  if (!in_range(bytes, std::size_t{dir} + 12, std::size_t{*tables} * 16)) return std::nullopt;
  FaceTables f;
  f.bytes_ = bytes;
  f.dir_offset_ = dir;
  f.num_tables_ = *tables;
  return f;
}

FontBytesView FaceTables::table(std::string_view tag) const {
  if (tag.size() != 4) return {};
  for (std::uint16_t i = 0; i < num_tables_; ++i) {
    const std::size_t rec = std::size_t{dir_offset_} + 12 + std::size_t{i} * 16;
    if (std::memcmp(bytes_.data() + rec, tag.data(), 4) != 0) continue;
    const std::uint32_t off = *u32(bytes_, rec + 8), len = *u32(bytes_, rec + 12);
    if (!in_range(bytes_, off, len)) return {};
    // Table offsets count from the start of the file, also inside a collection.
    return bytes_.subspan(off, len);
  }
  return {};
}

std::optional<std::uint16_t> FaceTables::units_per_em() const {
  return u16(table("head"), 18);
}

std::optional<std::uint16_t> FaceTables::glyph_count() const {
  return u16(table("maxp"), 4);
}

std::optional<std::uint32_t> FaceTables::unicode_glyph(char32_t c) const {
  const FontBytesView cmap = table("cmap");
  auto count = u16(cmap, 2);
  if (!count) return std::nullopt;
  for (std::uint16_t i = 0; i < *count; ++i) {
    // Each encoding record is 8 bytes: platform, encoding and subtable offset.
    const std::size_t rec = 4 + std::size_t{i} * 8;
    auto platform = u16(cmap, rec), encoding = u16(cmap, rec + 2);
    auto offset = u32(cmap, rec + 4);
    if (!platform || !encoding || !offset || *offset >= cmap.size()) break;
    // The subtable is taken to run to the end of cmap; the per-format checks bound every read.
    const FontBytesView sub = cmap.subspan(*offset);
    auto format = u16(sub, 0);
    if (!format) break;
    const bool unicode = *platform == 0 || (*platform == 3 && *encoding == 1) ||
                         (*platform == 3 && *encoding == 10 && (*format == 12 || *format == 13));
    if (!unicode) continue;
    auto g = subtable_lookup(sub, *format, c);
    // A zero glyph counts as unmapped, so the search moves on to the next Unicode map.
    if (g && *g != 0) return g;
  }
  return std::nullopt;
}

std::vector<FaceTables::CmapEncoding> FaceTables::cmap_encodings() const {
  std::vector<CmapEncoding> out;
  const FontBytesView cmap = table("cmap");
  const auto count = u16(cmap, 2).value_or(0);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t rec = 4 + std::size_t{i} * 8;
    auto platform = u16(cmap, rec), encoding = u16(cmap, rec + 2);
    auto offset = u32(cmap, rec + 4);
    if (!platform || !encoding || !offset) break;
    auto format = u16(cmap, *offset);
    if (!format) break;
    out.push_back({*platform, *encoding, *format});
  }
  return out;
}

}  // namespace fenra
