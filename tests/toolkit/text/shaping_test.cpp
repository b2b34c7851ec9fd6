/*
 * Checks shape_text and find_font against fixed expectations. shape_text takes text, font bytes, a
 * face index, a right-to-left flag and a pixel size, and its glyph ids and advances are compared
 * with known values; input that cannot be shaped must give an empty vector. find_font is checked
 * on FontSet maps of family, weight and style, whose fallback lists may loop.
 */
#include <gtest/gtest.h>

#include "text/shaping.h"

namespace fenra {
namespace {

// One input and its expected glyphs in output order; only glyph_id and x_advance are compared, so
// the offset fields stay zero.
struct ShapeCase {
  const char* text;
  std::vector<ShapedGlyph> glyphs;
};

// Glyph ids and advances of the embedded Sora Regular (version 2.000, 1000 units per em) at 20 px.
TEST(Shaping, FixedStringsInTheEmbeddedFont) {
  const ShapeCase cases[] = {
      {"Wi-Fi",
       {{131, 20.62f, 0, 0},
        {302, 6.16f, 0, 0},
        {300, 10.08f, 0, 0},
        {37, 11.04f, 0, 0},
        {302, 6.16f, 0, 0}}},
      {"fi ffi", {{263, 13.26f, 0, 0}, {437, 4.56f, 0, 0}, {255, 20.12f, 0, 0}}},  // ligatures
      {"Ĳ é", {{0, 17.18f, 0, 0}, {437, 4.56f, 0, 0}, {223, 12.24f, 0, 0}}},  // missing glyph 0
  };
  const auto font = embedded_primary_font();
  for (const auto& c : cases) {
    // Face 0, left to right, at 20 px, so the expected advances are pixel widths at that size.
    const auto got = shape_text(c.text, font, 0, false, 20);
    // A count mismatch ends the whole test here, before the index loop could read past the shorter
    // vector.
    ASSERT_EQ(got.size(), c.glyphs.size()) << c.text;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].glyph_id, c.glyphs[i].glyph_id) << c.text << " #" << i;
      EXPECT_NEAR(got[i].x_advance, c.glyphs[i].x_advance, 1e-3) << c.text << " #" << i;
    }
  }
}

TEST(Shaping, RightToLeftAndComplexScripts) {
  auto hebrew = FontBytes::map_file("/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf");
  auto devanagari =
      FontBytes::map_file("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf");
  // Both files must be installed; a missing one fails this test instead of skipping it.
  ASSERT_TRUE(hebrew && devanagari);
  // Right to left comes out in visual order: the last letter (final mem) first.
  const auto shalom = shape_text("שלום", hebrew->view(), 0, true, 20);
  ASSERT_EQ(shalom.size(), 4u);
  EXPECT_EQ(shalom[0].glyph_id, 23u);
  EXPECT_EQ(shalom[3].glyph_id, 96u);
  EXPECT_NEAR(shalom[1].x_offset, -0.2f, 1e-3);
  // The vowel sign i is reordered before its consonant, and the conjunct is formed.
  const auto hindi = shape_text("हिन्दी", devanagari->view(), 0, false, 20);
  ASSERT_EQ(hindi.size(), 5u);
  EXPECT_EQ(hindi[0].glyph_id, 607u);
  EXPECT_EQ(hindi[1].glyph_id, 61u);
}

TEST(Shaping, ImpossibleShapingGivesNoGlyphs) {
  const auto font = embedded_primary_font();
  const std::vector<std::uint8_t> junk(64, 7);
  std::vector<std::uint8_t> zero_upem(font.begin(), font.end());
  // Parsed from the copy, so the head table view points into zero_upem and the subtraction below
  // gives an index into that buffer.
  auto face = FaceTables::parse(zero_upem, 0);
  const auto head = face->table("head");
  // Byte 18 of the head table starts its two-byte units-per-em field; zeroing it leaves no scale
  // from font units to pixels.
  const auto at = static_cast<std::size_t>(head.data() - zero_upem.data()) + 18;
  zero_upem[at] = zero_upem[at + 1] = 0;
  EXPECT_TRUE(shape_text("", font, 0, false, 20).empty());
  EXPECT_TRUE(shape_text("abc", junk, 0, false, 20).empty());
  // The embedded file holds one face, so face index 3 names nothing.
  EXPECT_TRUE(shape_text("abc", font, 3, false, 20).empty());
  EXPECT_TRUE(shape_text("abc", zero_upem, 0, false, 20).empty());
}

FontHandle font_named(int n) {
  // Distinct objects stand for distinct fonts; find_font only hands references on.
  static std::vector<FontHandle> fonts;
  while (static_cast<int>(fonts.size()) <= n) {
    auto bytes = FontBytes::borrow_static(embedded_primary_font());
    fonts.push_back(RasterFont::load(bytes, 0));
  }
  return fonts[n];
}

TEST(FindFont, WeightStyleAndFallbackFamilies) {
  FontSet set;
  set.fonts[{"Sora", 300, FontStyle::Normal}] = font_named(0);
  set.fonts[{"Sora", 700, FontStyle::Normal}] = font_named(1);
  set.fonts[{"Serif", 400, FontStyle::Italic}] = font_named(2);
  set.fallbacks["Brand"] = {"Nowhere", "Sora"};
  // The nearest weight wins: 400 is 100 from 300 and 300 from 700, so index 0; 650 is 50 from 700,
  // so index 1. Style is relaxed when no face has it, names match with exact case, and Brand
  // reaches Sora after skipping Nowhere.
  struct Case {
    const char* family;
    std::uint16_t weight;
    FontStyle style;
    int expected;  // -1: none
  } cases[] = {
      {"Sora", 700, FontStyle::Normal, 1},     {"Sora", 400, FontStyle::Normal, 0},
      {"Sora", 400, FontStyle::Italic, 0},     {"Sora", 650, FontStyle::Normal, 1},
      {"Serif", 900, FontStyle::Normal, 2},    {"Brand", 800, FontStyle::Normal, 1},
      {"Missing", 400, FontStyle::Normal, -1}, {"sora", 400, FontStyle::Normal, -1},
  };
  for (const auto& c : cases) {
    auto f = find_font(set, c.family, c.weight, c.style);
    if (c.expected < 0) {
      EXPECT_FALSE(f) << c.family;
    } else {
      ASSERT_TRUE(f) << c.family << " " << c.weight;
      EXPECT_EQ(f->get(), font_named(c.expected).get()) << c.family << " " << c.weight;
    }
  }
}

TEST(FindFont, CyclicFallbackChainEnds) {
  FontSet set;
  set.fallbacks["A"] = {"B"};
  set.fallbacks["B"] = {"A", "B", "C"};
  set.fallbacks["C"] = {"A"};
  // A leads to B, B to A, itself and C, and C back to A; the walk must stop on names already seen
  // and report none.
  EXPECT_FALSE(find_font(set, "A", 400, FontStyle::Normal));
  // Once C has a 500 face, A reaches it through B, and the 400 request takes the nearest weight.
  set.fonts[{"C", 500, FontStyle::Normal}] = font_named(0);
  auto f = find_font(set, "A", 400, FontStyle::Normal);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->get(), font_named(0).get());
}

}  // namespace
}  // namespace fenra
