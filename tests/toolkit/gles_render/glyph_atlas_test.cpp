// The GLES glyph atlas is bounded: past its entry budget or when its texture is full it starts
// over, and text drawn across such a reset comes out as on a canvas that never filled up.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gles_render/gles_canvas.h"
#include "toolkit/gles_render/gles_test_canvas.h"

namespace fenra {
namespace {

std::string printable_ascii() {
  std::string s;
  for (char c = '!'; c <= '~'; ++c) s += c;
  return s;
}

// Draws the text on a cleared canvas and returns the pixels.
std::vector<std::uint8_t> drawn(GlesCanvas& c, std::string_view text, float size, float y) {
  c.clear({0, 0, 0, 0});
  c.draw_text(text, {0.1f, 0.1f, 0.1f, 1}, 4, y, size);
  return c.read_pixels();
}

std::size_t differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

std::size_t inked(const std::vector<std::uint8_t>& a) {
  std::size_t n = 0;
  for (std::size_t i = 3; i < a.size(); i += 4) n += a[i] != 0;
  return n;
}

// Past 8192 cached glyphs the next draw that needs a new glyph empties the cache; draws of
// glyphs already cached do not.
TEST(GlyphAtlas, ResetsPastItsEntryBudgetAndTextStaysCorrect) {
  auto c = make_gles(1200, 48);
  REQUIRE_GL(c);
  auto fresh = make_gles(1200, 48);
  const std::string ascii = printable_ascii();  // 94 glyphs
  // Sizes half-way between tenths of a pixel, so each falls under its own size key.
  float size = 6.05f;
  while (c->glyph_cache_size() + ascii.size() <= 8192) {
    c->draw_text(ascii, {0, 0, 0, 1}, 0, 20, size);
    size += 0.1f;
  }
  // Then glyph by glyph up to the budget itself.
  for (std::size_t i = 0; i < ascii.size() && c->glyph_cache_size() < 8192; ++i)
    c->draw_text(ascii.substr(i, 1), {0, 0, 0, 1}, 0, 20, size);
  const std::size_t full = c->glyph_cache_size();
  ASSERT_EQ(full, 8192u);
  // Everything this draw needs is cached already.
  c->draw_text(ascii, {0, 0, 0, 1}, 0, 20, 6.05f);
  EXPECT_EQ(c->glyph_cache_size(), full);

  const auto after = drawn(*c, "Wi-Fi, Bluetooth and Display", 18, 30);
  EXPECT_LT(c->glyph_cache_size(), 64u) << "no reset";
  const auto expected = drawn(*fresh, "Wi-Fi, Bluetooth and Display", 18, 30);
  EXPECT_GT(inked(expected), 200u);
  EXPECT_EQ(differing(after, expected), 0u);
}

// Large glyphs fill the atlas texture long before the entry budget. The draw that finds no
// room starts the atlas over and places its whole string again, so that string, and every
// one after it, is drawn complete.
TEST(GlyphAtlas, FullTextureResetsOnceAndTheWholeStringIsDrawn) {
  constexpr std::uint32_t W = 2000, H = 300;
  auto c = make_gles(W, H);
  REQUIRE_GL(c);
  auto fresh = make_gles(W, H);
  const std::string text = "ABCDEFGH";
  int resets = 0;
  std::size_t previous = 0;
  for (float size = 160; size <= 320 && resets < 2; size += 8) {
    SCOPED_TRACE(size);
    const auto got = drawn(*c, text, size, 260);
    const std::size_t now = c->glyph_cache_size();
    if (now < previous) {
      ++resets;
      // Only this draw's glyphs remain: it was placed again from its first glyph.
      EXPECT_EQ(now, text.size());
    }
    previous = now;
    const auto expected = drawn(*fresh, text, size, 260);
    EXPECT_EQ(differing(got, expected), 0u);
    // The reference canvas holds one size at a time.
    fresh = make_gles(W, H);
  }
  EXPECT_GE(resets, 1) << "the atlas never filled";
}

}  // namespace
}  // namespace fenra
