/*
 * Tests the OpenType parser FaceTables using fonts built in memory. unicode_glyph reads only
 * Unicode cmap subtables and keeps searching later ones when an earlier one lacks the character.
 * It stops at an encoding record whose offset is out of range. parse refuses data that is not a
 * face, a face index past the end, and a truncated file. One test reads an installed CJK
 * collection by face index.
 */
#include "text/font_tables.h"

#include <gtest/gtest.h>

#include "font_builder.h"
#include "text/system_fonts.h"

namespace fenra {
namespace {

using test::build_font;
using test::cmap_format12;
using test::cmap_format4;

struct CmapCase {
  const char* name;
  std::vector<test::CmapEntry> entries;
  bool maps;
};

TEST(CharacterMaps, OnlyUnicodeSubtablesCount) {
  // Platform 3 encoding 10 counts only with a format-12 subtable. Mac platform 1 subtables are
  // never read.
  const std::vector<CmapCase> cases = {
      {"platform 0 format 4", {{0, 3, cmap_format4(0x41, 7)}}, true},
      {"windows unicode BMP format 4", {{3, 1, cmap_format4(0x41, 7)}}, true},
      {"windows full unicode format 4 is ignored", {{3, 10, cmap_format4(0x41, 7)}}, false},
      {"windows full unicode format 12", {{3, 10, cmap_format12(0x41, 7)}}, true},
      {"mac roman is ignored", {{1, 0, cmap_format4(0x41, 7)}}, false},
      {"later unicode subtable is searched",
       {{3, 1, cmap_format4(0x42, 5)}, {0, 4, cmap_format12(0x41, 7)}},
       true},
  };
  for (const auto& c : cases) {
    const auto bytes = build_font(c.entries);
    auto face = FaceTables::parse(bytes, 0);
    ASSERT_TRUE(face) << c.name;
    EXPECT_EQ(face->unicode_glyph(U'A').has_value(), c.maps) << c.name;
    if (c.maps) {
      EXPECT_EQ(*face->unicode_glyph(U'A'), 7u) << c.name;
    }
  }
}

TEST(CharacterMaps, BrokenEncodingRecordStopsTheWalk) {
  auto bytes = build_font({{3, 1, cmap_format4(0x42, 5)}, {3, 1, cmap_format4(0x41, 7)}});
  // Point the first record's subtable past the end of the cmap table.
  const std::size_t cmap_off = 12 + 2 * 16;
  // The table directory ends at 12 + 2 × 16 = 44, where cmap starts. Skipping its 4-byte header
  // and the record's platform and encoding lands on the first subtable offset, whose top byte
  // becomes 0x7F. The valid second record is then never reached.
  bytes[cmap_off + 4 + 4] = 0x7F;
  auto face = FaceTables::parse(bytes, 0);
  ASSERT_TRUE(face);
  EXPECT_FALSE(face->unicode_glyph(U'A').has_value());
}

TEST(FaceParsing, RejectsWhatIsNotAFace) {
  // Twelve bytes form a full header, but its version tag is not a font's.
  const std::vector<std::uint8_t> junk = {'n', 'o', 'p', 'e', 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(FaceTables::parse(junk, 0));
  const auto font = build_font({{3, 1, cmap_format4(0x41, 7)}});
  // A single-face file has no face at index 1.
  EXPECT_FALSE(FaceTables::parse(font, 1));
  // Twenty bytes cut off the table directory, which runs to byte 44.
  EXPECT_FALSE(FaceTables::parse(std::span(font).first(20), 0));
}

TEST(FaceParsing, CollectionFaceByIndex) {
  // Depends on this collection being installed at this exact path.
  auto cjk = FontBytes::map_file("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  ASSERT_TRUE(cjk);
  EXPECT_GT(face_count(cjk->view()), 2u);
  auto face = FaceTables::parse(cjk->view(), 2);
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->unicode_glyph(U'中').has_value());
  // An index far beyond the collection's face count is refused.
  EXPECT_FALSE(FaceTables::parse(cjk->view(), 1000));
}

}  // namespace
}  // namespace fenra
