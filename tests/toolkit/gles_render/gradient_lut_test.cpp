/*
 * Checks the gradient lookup table builder and the sampler behind it. A stop list and a colour
 * space go in, and a table of RGBA byte entries comes out whose range reaches past positions 0 and
 * 1. The tests compare entries with expected bytes, with each other across inputs, and with direct
 * samples.
 */
#include "gles_render/gradient_lut.h"

#include <gtest/gtest.h>

#include <array>

namespace fenra {
namespace {

// Widens entry i's four bytes to ints, so EXPECT_EQ compares them with int arrays and prints
// numbers rather than characters.
std::array<int, 4> entry(const GradientLut& lut, std::size_t i) {
  return {lut.bytes[4 * i], lut.bytes[4 * i + 1], lut.bytes[4 * i + 2], lut.bytes[4 * i + 3]};
}

const Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

// Red holds through entry 204, and the blend toward blue starts at 205. By 306 the mix is all but
// blue, and 511 keeps pure blue.
TEST(GradientLut, RedToBlueCoversTheSpanAndHoldsTheEndsBeyondIt) {
  const auto lut = build_gradient_lut({{kRed, 0}, {kBlue, 1}}, ColorSpace::Srgb);
  EXPECT_EQ(entry(lut, 0), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(entry(lut, 204), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(entry(lut, 205)[2], 1);
  EXPECT_EQ(entry(lut, 306), (std::array<int, 4>{1, 0, 254, 255}));
  EXPECT_EQ(entry(lut, 511), (std::array<int, 4>{0, 0, 255, 255}));
}

// The builder orders stops by position itself, so a reversed list yields identical bytes.
TEST(GradientLut, StopOrderInTheListDoesNotMatter) {
  EXPECT_EQ(build_gradient_lut({{kBlue, 1}, {kRed, 0}}, ColorSpace::Srgb).bytes,
            build_gradient_lut({{kRed, 0}, {kBlue, 1}}, ColorSpace::Srgb).bytes);
}

TEST(GradientLut, DegenerateStopListsFillTheTableEvenly) {
  struct Case {
    std::vector<ColorStop> stops;
    std::array<int, 4> every_entry;
  };
  const Case cases[] = {
      {{}, {0, 0, 0, 0}},
      {{{Color{0, 1, 0, 1}, 0.3f}}, {0, 255, 0, 255}},
      // Two stops at one position: f is 0 everywhere, so the first of them wins.
      {{{kRed, 0.5f}, {kBlue, 0.5f}}, {255, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    const auto lut = build_gradient_lut(c.stops, ColorSpace::Srgb);
    for (std::size_t i = 0; i < kGradientLutEntries; ++i) {
      ASSERT_EQ(entry(lut, i), c.every_entry)
          << "entry " << i << ", " << c.stops.size() << " stops";
    }
  }
}

// The line from 0.4 at 0 to 0.6 at 1 drops 0.2 per unit, so at -2 red is 0.4 - 0.4 = 0. Entry 0 of
// the table shows the same 0.
TEST(GradientLut, ColourGoesOnAlongTheEndSegmentOutsideTheStops) {
  const Color g4{0.4f, 0.4f, 0.4f, 1}, g6{0.6f, 0.6f, 0.6f, 1};
  const Color c = sample_gradient({{g4, 0}, {g6, 1}}, ColorSpace::Srgb, -2.0f);
  EXPECT_NEAR(c.r, 0.0f, 1e-5);
  EXPECT_EQ(entry(build_gradient_lut({{g4, 0}, {g6, 1}}, ColorSpace::Srgb), 0)[0], 0);
}

TEST(GradientLut, LinearLightAndOklabMixAlikeAndBrighterThanSrgb) {
  const std::vector<ColorStop> bw{{Color{0, 0, 0, 1}, 0}, {Color{1, 1, 1, 1}, 1}};
  EXPECT_EQ(build_gradient_lut(bw, ColorSpace::LinearRgb).bytes,
            build_gradient_lut(bw, ColorSpace::Oklab).bytes);
  // In sRGB the midpoint is 0.5, which is 127.5 and rounds to 128. In linear light, 0.5 encoded
  // back to sRGB is about 0.735, or 188.
  EXPECT_NEAR(sample_gradient(bw, ColorSpace::Srgb, 0.5f).r * 255.0f + 0.5f, 128, 0.5);
  EXPECT_NEAR(sample_gradient(bw, ColorSpace::LinearRgb, 0.5f).r * 255.0f, 188, 1.0);
}

}  // namespace
}  // namespace fenra
