/*
 * Checks the text path of SoftwareCanvas and the glyph cache beneath it. The tests cover
 * font-family resolution through installed font sets, cache eviction by entry count and by bytes,
 * measuring at the canvas scale, clipping of glyph pixels, handling of out-of-range colours and
 * sizes, and the missing-glyph fallback. The helpers `inked_pixels` and `alpha_sum` read only the
 * alpha byte of each pixel. Installing theme fonts must empty the shaped-run cache, so the test
 * shapes something first and only then installs a set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "software_render/software_canvas.h"
#include "software_render/software_text.h"

namespace fenra {
namespace {

// Alpha is the fourth byte of each pixel, so the loop starts at byte 3 and steps by 4, counting
// pixels with any ink.
int inked_pixels(const SoftwareCanvas& c) {
  int n = 0;
  const auto px = c.pixels();
  for (std::size_t i = 3; i < px.size(); i += 4) n += px[i] != 0;
  return n;
}

TEST(SoftwareText, ThemeFamiliesResolveThroughTheInstalledFontSet) {
  SoftwareCanvas canvas(64, 64);
  const FontHandle primary = primary_font().font;
  // Before any set is installed, even a named family resolves to the primary font.
  EXPECT_EQ(canvas.font_for_family("Brand", 400, FontStyle::Normal).get(), primary.get());
  auto bytes = FontBytes::borrow_static(embedded_primary_font());
  const FontHandle brand = RasterFont::load(bytes, 0);
  auto set = std::make_shared<FontSet>();
  // Brand is registered only at weight 500 Normal, yet a later lookup at 700 Italic still finds
  // it.
  set->fonts[{"Brand", 500, FontStyle::Normal}] = brand;
  // Installing fonts empties the shaped runs, which name fonts.
  shape_with_fallback("cached", primary_font(), primary_font(), 16);
  ASSERT_GT(shaped_run_cache_size(), 0u);
  canvas.set_theme_fonts(set);
  EXPECT_EQ(shaped_run_cache_size(), 0u);
  struct Case {
    const char* family;
    const RasterFont* expected;
  } cases[] = {{"Brand", brand.get()}, {"Other", primary.get()}};
  // The layer is made after the set is installed and must resolve families the same way as its
  // parent.
  auto layer = canvas.new_layer(8, 8);
  for (const auto& c : cases) {
    EXPECT_EQ(canvas.font_for_family(c.family, 700, FontStyle::Italic).get(), c.expected)
        << c.family;
    EXPECT_EQ(layer->font_for_family(c.family, 700, FontStyle::Italic).get(), c.expected)
        << "layer " << c.family;
  }
}

TEST(GlyphCaches, HalvedWhenFull) {
  GlyphCache cache;
  const FontHandle font = primary_font().font;
  // Sizes 1.000, 1.001, 1.002 and so on make every key distinct, filling the cache exactly to its
  // limit.
  for (std::uint32_t i = 0; i < kGlyphCacheLimit; ++i)
    cache.get(font, 1.0f + static_cast<float>(i) * 0.001f, 1);
  EXPECT_EQ(cache.size(), kGlyphCacheLimit);
  cache.get(font, 100, 2);
  // One more insert halves the cache: half the limit is kept, plus the new glyph.
  EXPECT_EQ(cache.size(), kGlyphCacheLimit / 2 + 1);
}

TEST(GlyphCaches, LargeGlyphsAreBoundedByBytes) {
  GlyphCache cache;
  const FontHandle font = primary_font().font;
  const std::uint32_t glyph = font->glyph_index(U'M');
  std::size_t most = 0;
  // Six hundred distinct sizes of 'M', from 48 up in steps of 0.25, grow large enough that the
  // byte bound evicts entries before the count limit is reached.
  for (int i = 0; i < 600; ++i) {
    cache.get(font, 48.0f + static_cast<float>(i) * 0.25f, glyph);
    ASSERT_LE(cache.bytes(), kGlyphCacheBytes) << i;
    most = std::max(most, cache.bytes());
  }
  // The bound is what limits here, not the entry count, and the measure counts the pixels.
  EXPECT_LT(cache.size(), kGlyphCacheLimit);
  EXPECT_GT(most, kGlyphCacheBytes / 2);
  std::size_t sum = 0;
  for (int i = 0; i < 600; ++i) {
    const GlyphKey key{font.get(), 48.0f + static_cast<float>(i) * 0.25f,
                       static_cast<std::uint16_t>(glyph)};
    if (const RasterGlyph* g = cache.find(key)) sum += glyph_entry_bytes(*g);
  }
  // Summing each surviving entry's size must give the cache's own byte total, so its bookkeeping
  // stays exact across evictions.
  EXPECT_EQ(sum, cache.bytes());
}

TEST(SoftwareText, MeasuresAtTheCanvasScale) {
  SoftwareCanvas one(100, 100), two(100, 100);
  two.set_scale(2);
  EXPECT_EQ(one.measure_text("", 16), 0);
  const float w1 = one.measure_text("Wi-Fi", 16);
  // The five expected glyph widths at size 20 sum to 54.06, and scaling by 16/20 gives 43.248.
  EXPECT_NEAR(w1, (20.62f + 6.16f + 10.08f + 11.04f + 6.16f) * 16 / 20, 1e-3);
  EXPECT_NEAR(two.measure_text("Wi-Fi", 16), 2 * w1, 1e-3);
}

TEST(SoftwareText, DrawsInkOnlyWhereVisible) {
  struct Case {
    const char* name;
    float x, y;
    bool inked;
  } cases[] = {
      {"on canvas", 4, 30, true},          {"baseline far above", 4, -50, false},
      {"right of canvas", 201, 30, false}, {"empty clip row", 4, 60, false},
      {"inside clip row", 4, 110, true},
  };
  for (const auto& c : cases) {
    SoftwareCanvas canvas(200, 160);
    if (std::string(c.name).find("clip") != std::string::npos)
      canvas.set_clip_rects({Rect{0, 100, 200, 20}});
    canvas.draw_text("Hello", Color{0, 0, 0, 1}, c.x, c.y, 16);
    EXPECT_EQ(inked_pixels(canvas) > 0, c.inked) << c.name;
  }
}

TEST(SoftwareText, ClipMaskLimitsGlyphPixels) {
  SoftwareCanvas canvas(200, 60);
  canvas.set_clip_rects({Rect{0, 0, 20, 60}});
  // Six wide glyphs at size 24 run far past the 20-column clip, so any ink beyond column 19 would
  // show a leak.
  canvas.draw_text("WWWWWW", Color{0, 0, 0, 1}, 0, 40, 24);
  const auto px = canvas.pixels();
  for (std::uint32_t y = 0; y < 60; ++y) {
    for (std::uint32_t x = 20; x < 200; ++x)
      ASSERT_EQ(px[(y * 200 + x) * 4 + 3], 0) << x << "," << y;
  }
  EXPECT_GT(inked_pixels(canvas), 0);
}

std::uint64_t alpha_sum(const SoftwareCanvas& c) {
  std::uint64_t n = 0;
  const auto px = c.pixels();
  for (std::size_t i = 3; i < px.size(); i += 4) n += px[i];
  return n;
}

// A line of large glyphs that together outgrow the glyph cache: inserting the later ones
// evicts earlier ones of the same line, and still every glyph is drawn. The line's ink is the
// sum of its letters' ink, each letter drawn alone (spaces keep the letters apart).
TEST(SoftwareText, ALineWhoseGlyphsOutgrowTheCacheDrawsEveryGlyph) {
  std::string line, letters;
  for (char c = 'a'; c <= 'z'; ++c) letters += c;
  for (char c = 'A'; c <= 'Z'; ++c) letters += c;
  // A space follows each letter, so the 52 glyphs at size 260 never overlap and their ink simply
  // adds up.
  for (char c : letters) (line += c) += ' ';
  const float size = 260;
  SoftwareCanvas whole(12000, 360);
  // The line must fit the canvas, or ink cut off at the edge would spoil the sum.
  ASSERT_LT(whole.measure_text(line, size), 12000.0f);
  whole.draw_text(line, Color{0, 0, 0, 1}, 10, 280, size);
  std::uint64_t letters_ink = 0;
  for (char c : letters) {
    SoftwareCanvas one(400, 360);
    one.draw_text(std::string(1, c), Color{0, 0, 0, 1}, 60, 280, size);
    letters_ink += alpha_sum(one);
  }
  ASSERT_GT(letters_ink, 0u);
  // A 1 % tolerance allows for sub-pixel placement differences between the line and the single
  // letters.
  EXPECT_NEAR(static_cast<double>(alpha_sum(whole)), static_cast<double>(letters_ink),
              0.01 * static_cast<double>(letters_ink));
}

// Text colours are not checked before blending: a channel below 0 counts as 0 and an alpha
// above 1 blends past full cover, but no byte may wrap around to a light value.
TEST(SoftwareText, OutOfRangeColoursBlendWithoutWrapping) {
  auto draw = [](Color color) {
    SoftwareCanvas canvas(120, 50);
    canvas.clear(Color{1, 1, 1, 1});
    canvas.draw_text("Wm", color, 4, 36, 28);
    return std::vector<std::uint8_t>(canvas.pixels().begin(), canvas.pixels().end());
  };
  // The reference bytes: opaque black text on white.
  const auto black = draw(Color{0, 0, 0, 1});
  struct Case {
    const char* name;
    Color color;
  } same_as_black[] = {
      {"negative channels", Color{-0.5f, -1.0f, -3.0f, 1}},
      {"NaN channels", Color{std::nanf(""), std::nanf(""), std::nanf(""), 1}},
  };
  for (const auto& c : same_as_black) EXPECT_EQ(draw(c.color), black) << c.name;
  // More alpha never lightens black ink on white.
  const auto heavy = draw(Color{0, 0, 0, 2});
  for (std::size_t i = 0; i < black.size(); ++i) {
    if (i % 4 == 3) continue;
    ASSERT_LE(heavy[i], black[i]) << "byte " << i;
  }
}

TEST(SoftwareText, OutlandishSizesDrawNothingAndDoNotCrash) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Zero, negative, NaN, infinite and very large sizes must all leave the canvas untouched.
  for (float size : {0.0f, -12.0f, nan, std::numeric_limits<float>::infinity(), 5000.0f}) {
    SoftwareCanvas canvas(64, 64);
    canvas.draw_text("W", Color{0, 0, 0, 1}, 0, 32, size);
    EXPECT_EQ(inked_pixels(canvas), 0) << size;
  }
}

TEST(SoftwareText, MissingCharacterShowsThePrimaryMissingGlyph) {
  SoftwareCanvas canvas(100, 60);
  // The code point has no glyph, yet it still measures wider than zero and draws ink through the
  // primary font's missing glyph.
  const float w = canvas.measure_text("\U0010FFFD", 20);
  EXPECT_GT(w, 0);
  canvas.draw_text("\U0010FFFD", Color{0, 0, 0, 1}, 10, 40, 20);
  EXPECT_GT(inked_pixels(canvas), 0);
}

}  // namespace
}  // namespace fenra
