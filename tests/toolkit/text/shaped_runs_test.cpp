/*
 * Tests shape_with_fallback, which shapes text into glyphs in visual order. It picks a fallback
 * font for characters the primary font lacks, and drops characters no font covers. Results are
 * cached per text and exact size, and a repeat returns the same shared object. The cache is
 * bounded by kShapedRunCacheLimit entries and kShapedRunCacheBytes bytes. Its state is shared
 * across tests, so tests that count entries call clear_shaped_run_cache first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "text/canvas_text.h"

namespace fenra {
namespace {

TEST(ShapedRuns, FirstParagraphOnlyAndCachedPerText) {
  clear_shaped_run_cache();
  const FontRef primary = primary_font();
  // Only "abc" before the newline is shaped, giving 3 glyphs. The full text is still its own cache
  // entry, so two texts make two entries.
  const auto both = shape_with_fallback("abc\ndef", primary, primary, 16);
  const auto first = shape_with_fallback("abc", primary, primary, 16);
  EXPECT_EQ(both->size(), 3u);
  EXPECT_EQ(first->size(), 3u);
  EXPECT_EQ(shaped_run_cache_size(), 2u);
  EXPECT_EQ(shape_with_fallback("abc", primary, primary, 16).get(), first.get());
  // Sizes are keys as they are, not rounded.
  EXPECT_NE(shape_with_fallback("abc", primary, primary, 16.001f).get(), first.get());
  // Even empty text gets an entry of its own, bringing the count to three.
  EXPECT_TRUE(shape_with_fallback("", primary, primary, 16)->empty());
  EXPECT_EQ(shaped_run_cache_size(), 3u);
}

TEST(ShapedRuns, CacheEmptiesBeforeItPassesItsEntryOrByteBound) {
  clear_shaped_run_cache();
  EXPECT_EQ(shaped_run_cache_bytes(), 0u);
  const FontRef primary = primary_font();
  std::size_t emptied = 0, before = 0;
  // Shaping three times the entry limit in distinct texts forces the cache past its bound. When
  // the size drops it must fall to exactly 1, so the cache is emptied whole before the new entry
  // is stored. It may never exceed either bound and never be empty right after a call.
  for (std::size_t i = 0; i < 3 * kShapedRunCacheLimit; ++i) {
    shape_with_fallback(std::to_string(i), primary, primary, 12);
    const std::size_t n = shaped_run_cache_size();
    if (n < before) {
      EXPECT_EQ(n, 1u) << i;
      ++emptied;
    }
    before = n;
    ASSERT_LE(n, kShapedRunCacheLimit) << i;
    ASSERT_LE(shaped_run_cache_bytes(), kShapedRunCacheBytes) << i;
    ASSERT_GT(shaped_run_cache_bytes(), 0u) << i;
  }
  EXPECT_GT(emptied, 0u);
  clear_shaped_run_cache();
  EXPECT_EQ(shaped_run_cache_bytes(), 0u);
}

TEST(ShapedRuns, FontsChosenPerCharacterAndRunsInVisualOrder) {
  const FontRef primary = primary_font();
  const auto latin_cyrillic = shape_with_fallback("Aж", primary, primary, 20);
  ASSERT_EQ(latin_cyrillic->size(), 2u);
  // "A" stays in the primary font, while "ж" takes a different font.
  EXPECT_EQ((*latin_cyrillic)[0].font.get(), primary.font.get());
  EXPECT_NE((*latin_cyrillic)[1].font.get(), primary.font.get());
  // Hebrew inside Latin: the Hebrew word is shaped right to left, so its last letter (final
  // mem) comes first, after "A ".
  const auto mixed = shape_with_fallback("A שלום B", primary, primary, 20);
  // Eight glyphs for "A", space, four Hebrew letters, space, "B". The word is reversed, so final
  // mem is at index 2 and shin at index 5.
  ASSERT_EQ(mixed->size(), 8u);
  const auto hebrew = fallback_font_for_char(U'ם');
  EXPECT_EQ((*mixed)[2].font.get(), hebrew->font.get());
  EXPECT_EQ((*mixed)[2].glyph_id, hebrew->font->glyph_index(U'ם'));
  EXPECT_EQ((*mixed)[5].glyph_id, hebrew->font->glyph_index(U'ש'));
  // A right-to-left run that changes font keeps its logically first part on the right.
  const auto rtl_two_fonts = shape_with_fallback("שלום ←", primary, primary, 20);
  const auto arrow = fallback_font_for_char(U'←');
  ASSERT_TRUE(arrow);
  ASSERT_NE(arrow->font.get(), hebrew->font.get());
  ASSERT_EQ(rtl_two_fonts->size(), 6u);
  // The arrow, logically last and in another font, is drawn leftmost. The logically first shin
  // ends the run on the right.
  EXPECT_EQ(rtl_two_fonts->front().font.get(), arrow->font.get());
  EXPECT_EQ(rtl_two_fonts->back().glyph_id, hebrew->font->glyph_index(U'ש'));
}

TEST(ShapedRuns, ThemeHandleShapesInFallbackFontsAndDropsUncovered) {
  const FontRef primary = primary_font();
  auto bytes = FontBytes::borrow_static(embedded_primary_font());
  // Only the RasterFont field is set, with nullptr and 0 for the rest. "ab" is shaped in a font
  // other than the primary, and U+10FFFD, which nothing covers, is dropped, leaving 2 glyphs.
  const FontRef handle_only{RasterFont::load(bytes, 0), nullptr, 0};
  const auto run = shape_with_fallback("ab\U0010FFFD", handle_only, handle_only, 20);
  ASSERT_EQ(run->size(), 2u);
  EXPECT_NE((*run)[0].font.get(), primary.font.get());
}

}  // namespace
}  // namespace fenra
