#pragma once
// A small reader of OpenType face tables: enough to tell whether bytes hold a face, to read its
// units per em and glyph count, and to look characters up in its Unicode character maps. The
// fallback search and the shaper's input check use it so that they decide by the same rules
// whatever the rasteriser or shaper would tolerate.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace fenra {

using FontBytesView = std::span<const std::uint8_t>;

struct TableRecord {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

class FaceTables {
 public:
  // The face at index inside a font file or a collection; none when the bytes are not one.
  static std::optional<FaceTables> parse(FontBytesView bytes, std::uint32_t face_index);

  // The table's bytes, empty when the face has no such table (or it lies outside the file).
  FontBytesView table(std::string_view tag) const;
  bool has_table(std::string_view tag) const { return !table(tag).empty(); }

  std::optional<std::uint16_t> units_per_em() const;
  std::optional<std::uint16_t> glyph_count() const;

  // The glyph of c in the first Unicode character map that maps it: platform 0, platform 3
  // encoding 1, or platform 3 encoding 10 in format 12 or 13. Walking the encoding records stops
  // at the first one that cannot be read.
  std::optional<std::uint32_t> unicode_glyph(char32_t c) const;

  struct CmapEncoding {
    std::uint16_t platform, encoding, format;
    bool operator==(const CmapEncoding&) const = default;
  };
  // The character map's readable encoding records, in order.
  std::vector<CmapEncoding> cmap_encodings() const;

 private:
  FontBytesView bytes_;
  std::uint32_t dir_offset_ = 0;
  std::uint16_t num_tables_ = 0;
};

// Number of faces in a file: the collection's count, 1 for a plain font file, 0 otherwise.
std::uint32_t face_count(FontBytesView bytes);

}  // namespace fenra
