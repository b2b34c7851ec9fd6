/*
 * Checks SoftwareCanvas, a CPU renderer that keeps its pixels as RGBA bytes, by drawing through
 * its public calls and reading the resulting bytes back. The helpers `at` and `untouched` read the
 * pixel span directly. Each test builds a fresh canvas, may set opacity, scale or clip rectangles,
 * draws, and compares exact bytes. A clip set with set_clip_rects limits every later fill, stroke,
 * line, clear, image and layer blit until clear_clip, while clear_rects ignores it. The death test
 * shows that zero or oversized pixmaps, and blits from another backend's canvas, abort with short
 * messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "software_render/software_canvas.h"

namespace fenra {
namespace {

using Px = std::array<std::uint8_t, 4>;

// Pixels are row-major with four bytes each, so pixel (x, y) starts at byte (y·width + x)·4. For
// example, (2, 2) on a 4-wide canvas starts at byte 40. Widening y to size_t before multiplying
// keeps the offset from wrapping in 32-bit arithmetic.
Px at(const SoftwareCanvas& c, std::uint32_t x, std::uint32_t y) {
  const auto p = c.pixels().subspan((static_cast<std::size_t>(y) * c.width() + x) * 4, 4);
  return {p[0], p[1], p[2], p[3]};
}

constexpr Px kClear{0, 0, 0, 0};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};

// True only while every byte of every channel is still zero, which is the state of a freshly made
// canvas.
bool untouched(const SoftwareCanvas& c) {
  for (auto b : c.pixels()) {
    if (b != 0) return false;
  }
  return true;
}

TEST(SoftwareCanvas, StoresPixelsInRedGreenBlueAlphaByteOrder) {
  SoftwareCanvas c(4, 4);
  c.fill_rounded_rect({0, 0, 4, 4}, {1, 0.5f, 0, 1}, {});
  // A green channel of 0.5 gives 0.5 × 255 = 127.5, and the expected 128 shows the fill rounds
  // rather than truncates.
  EXPECT_EQ(at(c, 2, 2), (Px{255, 128, 0, 255}));
}

TEST(SoftwareCanvas, CopyToSharedMemoryKeepsOrSwapsRedAndBlue) {
  SoftwareCanvas c(2, 1);
  const std::array<std::uint8_t, 8> src{10, 20, 30, 255, 1, 2, 3, 4};
  std::copy(src.begin(), src.end(), c.pixels().begin());
  std::vector<std::uint8_t> plain(8), swapped(8, 99), short_dest(6, 99);
  // With swap false the bytes are copied as they are. With swap true, bytes 0 and 2 of each pixel
  // trade places. The 6-byte destination holds one whole pixel plus two spare bytes.
  c.copy_to_shm(plain, false);
  c.copy_to_shm(swapped, true);
  c.copy_to_shm(short_dest, true);
  EXPECT_EQ(plain, std::vector<std::uint8_t>(src.begin(), src.end()));
  EXPECT_EQ(swapped, (std::vector<std::uint8_t>{30, 20, 10, 255, 3, 2, 1, 4}));
  // Bytes of an incomplete last pixel are not written.
  EXPECT_EQ(short_dest, (std::vector<std::uint8_t>{30, 20, 10, 255, 99, 99}));
}

TEST(SoftwareCanvas, PremultipliesTheColourWithCanvasOpacity) {
  SoftwareCanvas c(2, 2);
  c.set_opacity(0.5f);
  c.fill_rounded_rect({0, 0, 2, 2}, {1, 1, 1, 1}, {});
  // Opacity scales all four channels, alpha included. Opaque white at opacity 0.5 therefore stores
  // 128 in every byte, which is premultiplied form.
  EXPECT_EQ(at(c, 0, 0), (Px{128, 128, 128, 128}));
}

TEST(SoftwareCanvas, UnusableColoursFillOpaqueBlack) {
  struct Case {
    Color color;
    float opacity;
  };
  // The cases are a channel above 1, a NaN channel, a negative alpha, and alpha × opacity = 1.5.
  // None of them is clamped; each one is replaced by opaque black.
  const Case cases[] = {
      {{1.2f, 0, 0, 1}, 1.0f},
      {{NAN, 0, 0, 1}, 1.0f},
      {{0, 0, 0, -0.1f}, 1.0f},
      {{1, 1, 1, 1}, 1.5f},  // alpha × opacity above 1
  };
  for (const auto& k : cases) {
    SoftwareCanvas c(2, 2);
    c.set_opacity(k.opacity);
    c.fill_rounded_rect({0, 0, 2, 2}, k.color, {});
    EXPECT_EQ(at(c, 1, 1), (Px{0, 0, 0, 255}));
  }
}

TEST(SoftwareCanvas, FlatOrNegativeRadiiFillExactlyTheRectangle) {
  // Zero radii and all-negative radii both give square corners. The rectangle {2, 2, 4, 3} covers
  // exactly columns 2 to 5 and rows 2 to 4.
  for (const CornerRadii r : {CornerRadii{}, CornerRadii::all(-1)}) {
    SoftwareCanvas c(8, 8);
    c.fill_rounded_rect({2, 2, 4, 3}, kRed, r);
    for (std::uint32_t y = 0; y < 8; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        const bool inside = x >= 2 && x < 6 && y >= 2 && y < 5;
        EXPECT_EQ(at(c, x, y), (inside ? Px{255, 0, 0, 255} : kClear)) << x << "," << y;
      }
    }
  }
}

TEST(SoftwareCanvas, CornerRadiusIsClampedToHalfTheShorterSide) {
  SoftwareCanvas big(20, 10), clamped(20, 10);
  // Only the first radius is set, and it rounds the top-left corner. On a 20 × 10 rectangle the
  // radius is capped at half the shorter side, 5, so a radius of 50 must give the same bytes as a
  // radius of 5.
  big.fill_rounded_rect({0, 0, 20, 10}, kRed, {50, 0, 0, 0});
  clamped.fill_rounded_rect({0, 0, 20, 10}, kRed, {5, 0, 0, 0});
  EXPECT_TRUE(std::equal(big.pixels().begin(), big.pixels().end(), clamped.pixels().begin()));
  EXPECT_EQ(at(big, 0, 0), kClear);                 // rounded corner
  EXPECT_EQ(at(big, 19, 0), (Px{255, 0, 0, 255}));  // square corner
  EXPECT_EQ(at(big, 5, 5), (Px{255, 0, 0, 255}));
  // Pixel (1, 1) lies on the anti-aliased band of the radius-5 curve, so its alpha is partial
  // rather than 0 or 255.
  EXPECT_LT(at(big, 1, 1)[3], 255);  // inside the corner's curve, partly covered
}

TEST(SoftwareCanvas, RejectsRectanglesOffCanvasOrInvalid) {
  // Fills are rejected both for invalid geometry and for geometry that changes no pixel: x = 8
  // starts past the last column of an 8-wide canvas, and x = −4.5 with width 4 ends at −0.5.
  const Rect cases[] = {
      {8, 0, 4, 4},         // starts at the right edge: nothing to change
      {-4.5f, 0, 4, 4},     // ends left of the canvas
      {NAN, 0, 4, 4},       // not a number
      {0, 0, INFINITY, 4},  // not finite
      {4, 4, -2, 2},        // right before left
  };
  for (const Rect& r : cases) {
    SoftwareCanvas c(8, 8);
    c.fill_rounded_rect(r, kRed, CornerRadii::all(1));
    EXPECT_TRUE(untouched(c)) << r.x << "," << r.width;
  }
  // Strokes have no off-canvas test, only the validity test: an outline at the right edge
  // still reaches the last column.
  SoftwareCanvas c(8, 8);
  c.stroke_rounded_rect({NAN, 0, 4, 4}, kRed, {}, 1);
  c.stroke_rounded_rect({4, 4, -2, 2}, kRed, {}, 1);
  EXPECT_TRUE(untouched(c));
  // A width-1 stroke centred on x = 8 spans 7.5 to 8.5, so column 7 gets half coverage even though
  // the rectangle starts past the canvas.
  c.stroke_rounded_rect({8, 0, 4, 4}, kRed, {}, 1);
  EXPECT_GT(at(c, 7, 2)[3], 0);
}

TEST(SoftwareCanvas, HugeRectanglesCoverTheCanvasWithoutOverflow) {
  SoftwareCanvas c(6, 6);
  // A rectangle spanning ±1e30 must be clamped to the canvas before any conversion to integers, or
  // the covered range would overflow.
  c.fill_rounded_rect({-1e30f, -1e30f, 2e30f, 2e30f}, kRed, {});
  EXPECT_EQ(at(c, 0, 0), (Px{255, 0, 0, 255}));
  EXPECT_EQ(at(c, 5, 5), (Px{255, 0, 0, 255}));
  // Corners a billion pixels round: the canvas lies deep inside the shape and turns white.
  c.fill_rounded_rect({-1e9f, -1e9f, 2e9f, 2e9f}, kWhite, CornerRadii::all(1e9f));
  EXPECT_EQ(at(c, 0, 0), (Px{255, 255, 255, 255}));
  EXPECT_EQ(at(c, 5, 5), (Px{255, 255, 255, 255}));
}

TEST(SoftwareCanvas, ClipLimitsEveryLaterDrawing) {
  struct Case {
    std::vector<Rect> clip;
    std::uint32_t inside_x, inside_y;  // a pixel that must change (or none when outside)
    bool any_drawn;
  };
  // The first two clips lie wholly off the canvas, so nothing may change. The third keeps pixel
  // (9, 9) but not (10, 10). An empty list means no clip at all, so the far corner (15, 15)
  // changes.
  const Case cases[] = {
      {{{-50, -50, 10, 10}}, 0, 0, false},
      {{{-20, 0, 10, 16}}, 0, 0, false},  // wholly left of the target
      {{{0, 0, 10, 10}}, 9, 9, true},
      {{}, 15, 15, true},  // empty list: no clip
  };
  for (const auto& k : cases) {
    SoftwareCanvas c(16, 16);
    c.set_clip_rects(k.clip);
    EXPECT_EQ(c.clip_rects(), k.clip);
    // Fill, line and clear run in that order. The clear replaces whatever lies under the clip, so
    // every pixel it reaches ends opaque blue whatever was drawn before.
    c.fill_rounded_rect({0, 0, 16, 16}, kRed, {});
    c.draw_line(kRed, 0, 8, 16, 8, 4);
    c.clear({0, 0, 1, 1});
    if (!k.any_drawn) {
      EXPECT_TRUE(untouched(c));
      continue;
    }
    EXPECT_EQ(at(c, k.inside_x, k.inside_y), (Px{0, 0, 255, 255}));
    if (!k.clip.empty()) {
      EXPECT_EQ(at(c, 10, 10), kClear);
    }
  }
}

// Clips away from the canvas's corner, of one or several rectangles: every kind of drawing
// changes exactly the pixels whose centre lies inside one of the rectangles.
TEST(SoftwareCanvas, ClipsAnywhereLetThroughExactlyThePixelsInsideThem) {
  // A pixel counts as inside when its centre lies strictly within a rectangle. In the third clip,
  // x from 2.6 to 7.6 keeps centres 3.5 to 7.5 and y from 3.4 to 5.4 keeps centres 3.5 and 4.5.
  // The fourth clip is cut at the canvas edge, keeping only pixels 14 to 15.
  const std::vector<std::vector<Rect>> clips = {
      {{5, 6, 4, 3}},
      {{1, 1, 2, 2}, {10, 9, 3, 5}},  // apart: the pixels between them stay outside
      {{2.6f, 3.4f, 5, 2}, {6, 4, 6, 6}},
      {{14, 14, 10, 10}},  // reaching past the canvas's far corner
  };
  const std::vector<std::uint8_t> white{255, 255, 255, 255};
  using Draw = void (*)(SoftwareCanvas&, const std::vector<std::uint8_t>&);
  // The five ways of drawing are a square fill, a rounded fill at a fractional offset, a clear, a
  // 1 × 1 white image stretched over the canvas, and a blit of a red layer. All of them must
  // honour the same mask.
  const Draw draws[] = {
      [](SoftwareCanvas& c, const std::vector<std::uint8_t>&) {
        c.fill_rounded_rect({0, 0, 16, 16}, kRed, {});
      },
      [](SoftwareCanvas& c, const std::vector<std::uint8_t>&) {
        c.fill_rounded_rect({0.5f, 0, 16, 16}, kRed, CornerRadii::all(1));
      },
      [](SoftwareCanvas& c, const std::vector<std::uint8_t>&) { c.clear(kRed); },
      [](SoftwareCanvas& c, const std::vector<std::uint8_t>& img) {
        c.draw_image_data(img, 1, 1, {0, 0, 16, 16}, 1);
      },
      [](SoftwareCanvas& c, const std::vector<std::uint8_t>&) {
        auto layer = c.new_layer(16, 16);
        layer->clear(kRed);
        c.blit_layer(*layer, 0, 0, 0);
      },
  };
  for (const auto& clip : clips) {
    for (Draw draw : draws) {
      SoftwareCanvas c(16, 16);
      c.set_clip_rects(clip);
      draw(c, white);
      for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
          bool inside = false;
          for (const Rect& r : clip)
            inside = inside || (x + 0.5f > r.x && x + 0.5f < r.x + r.width && y + 0.5f > r.y &&
                                y + 0.5f < r.y + r.height);
          // The mask is hard: exactly 255 inside and 0 outside, with no partial values at the clip
          // edges.
          EXPECT_EQ(c.clip_mask_at(x, y), inside ? 255 : 0) << x << "," << y;
          EXPECT_EQ(at(c, x, y)[3] != 0, inside) << x << "," << y;
        }
      }
    }
  }
}

// At rest the canvas gives back its scratch memory; whatever is drawn afterwards, under the clip
// in force then or under a new one, comes out as if nothing had been released.
TEST(SoftwareCanvas, ReleasingScratchChangesNothingThatIsDrawnAfterwards) {
  // The image is 2 × 1: an opaque white pixel, then a blue pixel at alpha 128.
  const std::vector<std::uint8_t> img{255, 255, 255, 255, 0, 0, 255, 128};
  // Both canvases run the same steps. With release set, the scratch memory is given back after a
  // stroke, after a clip change, after an image and before clear_clip.
  auto draw = [&](SoftwareCanvas& c, bool release) {
    auto rest = [&] {
      if (release) c.release_scratch();
    };
    c.stroke_rounded_rect({1, 1, 20, 10}, kRed, CornerRadii::all(4), 2);
    rest();
    c.set_clip_rects({{2, 2, 9, 7}, {14, 3, 5, 12}});
    rest();
    c.fill_rounded_rect({0.5f, 0, 24, 24}, {0, 1, 0, 0.5f}, CornerRadii::all(3));
    c.draw_image_data(img, 2, 1, {3, 3, 16, 8}, 0.75f);
    rest();
    c.stroke_rounded_rect({4, 4, 12, 12}, kRed, CornerRadii::all(6), 1.5f);
    c.clear_clip();
    rest();
    c.set_clip_rects({{6, 6, 4, 4}});
    c.clear({0, 0, 1, 0.5f});
  };
  SoftwareCanvas kept(24, 24), released(24, 24);
  draw(kept, false);
  draw(released, true);
  // Both the pixels and the clip mask must match byte for byte, so releasing may rebuild the mask
  // but must never change it.
  EXPECT_TRUE(std::equal(kept.pixels().begin(), kept.pixels().end(), released.pixels().begin()));
  for (std::uint32_t y = 0; y < 24; ++y)
    for (std::uint32_t x = 0; x < 24; ++x)
      ASSERT_EQ(released.clip_mask_at(x, y), kept.clip_mask_at(x, y)) << x << "," << y;
}

// A clear sets the pixels to its colour, inside the clip as everywhere: a translucent colour
// cleared again over the same area stays as translucent.
TEST(SoftwareCanvas, ClearThroughClipReplacesThePixelsInsideIt) {
  SoftwareCanvas c(4, 4);
  c.clear({0, 0, 1, 1});
  c.set_clip_rects({{0, 0, 2, 2}});
  // Red at alpha 0.5 stores (128, 0, 0, 128) premultiplied. Clearing with it a second time leaves
  // 128, not a blended value around 191, because a clear replaces pixels rather than compositing
  // over them.
  c.clear({1, 0, 0, 0.5f});
  EXPECT_EQ(at(c, 0, 0), (Px{128, 0, 0, 128}));
  EXPECT_EQ(at(c, 1, 1), (Px{128, 0, 0, 128}));
  c.clear({1, 0, 0, 0.5f});
  EXPECT_EQ(at(c, 0, 0), (Px{128, 0, 0, 128}));
  EXPECT_EQ(at(c, 2, 0), (Px{0, 0, 255, 255}));
  EXPECT_EQ(at(c, 3, 3), (Px{0, 0, 255, 255}));
  c.clear_clip();
  EXPECT_TRUE(c.clip_rects().empty());
  c.clear({1, 0, 0, 0.5f});  // without a clip the colour replaces the pixels
  EXPECT_EQ(at(c, 3, 3), (Px{128, 0, 0, 128}));
}

TEST(SoftwareCanvas, ClearRectsZeroesWholePixelsAndIgnoresTheClip) {
  SoftwareCanvas c(4, 4);
  c.clear(kWhite);
  c.set_clip_rects({{3, 3, 1, 1}});
  const Rect r{-0.5f, 0.2f, 1.0f, 1.0f};
  // The rectangle spans x −0.5 to 0.5 and y 0.2 to 1.2. Every pixel it overlaps, (0, 0) and (0,
  // 1), is zeroed whole. Column 1 stays white because the rectangle ends at 0.5. The clip at (3,
  // 3) would have blocked all of this if it applied.
  c.clear_rects({&r, 1});
  EXPECT_EQ(at(c, 0, 0), kClear);
  EXPECT_EQ(at(c, 0, 1), kClear);
  EXPECT_EQ(at(c, 1, 0), (Px{255, 255, 255, 255}));
  EXPECT_EQ(at(c, 0, 2), (Px{255, 255, 255, 255}));
}

TEST(SoftwareCanvas, StrokesAndLinesUseButtCapsOfTheGivenWidth) {
  SoftwareCanvas c(16, 16);
  // A width-2 line along y = 5 covers y 4 to 6, which is rows 4 and 5. With butt caps it runs from
  // x = 2 to x = 10, which is columns 2 to 9.
  c.draw_line(kRed, 2, 5, 10, 5, 2);
  EXPECT_EQ(at(c, 2, 4), (Px{255, 0, 0, 255}));
  EXPECT_EQ(at(c, 9, 5), (Px{255, 0, 0, 255}));
  EXPECT_EQ(at(c, 10, 5), kClear);  // butt cap ends at the end point
  EXPECT_EQ(at(c, 5, 6), kClear);

  SoftwareCanvas s(16, 16);
  // A width-2 stroke on edges at 4 and 12 covers the bands 3 to 5 and 11 to 13. The interior pixel
  // (8, 8) stays clear.
  s.stroke_rounded_rect({4, 4, 8, 8}, kRed, {}, 2);
  EXPECT_EQ(at(s, 3, 8), (Px{255, 0, 0, 255}));  // the edge straddles x = 4
  EXPECT_EQ(at(s, 4, 8), (Px{255, 0, 0, 255}));
  EXPECT_EQ(at(s, 3, 3), (Px{255, 0, 0, 255}));  // miter join fills the corner
  EXPECT_EQ(at(s, 8, 8), kClear);
}

TEST(SoftwareCanvas, RefusesMalformedImageDataWithOneLine) {
  SoftwareCanvas c(4, 4);
  std::vector<std::uint8_t> bytes(15, 255);
  // Each refused call writes one line to stderr. Captured together, those lines let each message
  // be found in the combined text.
  testing::internal::CaptureStderr();
  c.draw_image_data(bytes, 2, 2, {0, 0, 4, 4}, 1);
  c.draw_image_data({}, 0, 2, {0, 0, 4, 4}, 1);
  // 2^31 × 2^31 × 4 is 2^64: a count that wraps to 0 must not pass for an empty buffer.
  c.draw_image_data({}, 1u << 31, 1u << 31, {0, 0, 4, 4}, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[fenra] SoftwareCanvas::draw_image_data: refusing draw — 2×2 declared, 15 "
                     "bytes provided, expected 16\n"),
            std::string::npos);
  EXPECT_NE(err.find("0×2 declared, 0 bytes provided, expected 0"), std::string::npos);
  EXPECT_NE(err.find("refusing draw — 2147483648×2147483648 declared, 0 bytes provided, expected "
                     "18446744073709551616\n"),
            std::string::npos);
  EXPECT_TRUE(untouched(c));
}

TEST(SoftwareCanvas, ImagesArePremultipliedWithTheirOpacityAndScaled) {
  SoftwareCanvas c(4, 4);
  const std::vector<std::uint8_t> white{255, 255, 255, 255};
  c.draw_image_data(white, 1, 1, {1, 1, 1, 1}, 0.5f);
  // 255 × 0.5 = 127.5 comes out as 127 in the image path, unlike the 128 that a fill gives.
  EXPECT_EQ(at(c, 1, 1), (Px{127, 127, 127, 127}));
  EXPECT_EQ(at(c, 0, 0), kClear);

  // 2 × 2 red/green columns scaled to 4 × 4 at a rounded offset.
  SoftwareCanvas s(8, 8);
  const std::vector<std::uint8_t> img{255, 0, 0, 255, 0, 255, 0, 255,
                                      255, 0, 0, 255, 0, 255, 0, 255};
  // The destination origin rounds to the pixel grid. Each source column then covers two canvas
  // columns, so the red column lands first and the green column further right.
  s.draw_image_data(img, 2, 2, {1.5f, 1.4f, 4, 4}, 1);
  EXPECT_EQ(at(s, 2, 2), (Px{255, 0, 0, 255}));
  EXPECT_EQ(at(s, 5, 2), (Px{0, 255, 0, 255}));
  EXPECT_EQ(at(s, 1, 1), kClear);
}

TEST(SoftwareCanvas, LayersBlitAtIntegerOffsetsThroughTheClip) {
  SoftwareCanvas c(8, 8);
  c.set_scale(2);
  c.set_opacity(0.75f);
  // A new layer takes its scale and opacity from its parent, reports an 8 × 8 viewport and starts
  // with no clip.
  auto layer = c.new_layer(4, 4);
  EXPECT_EQ(layer->scale(), 2);
  EXPECT_EQ(layer->opacity(), 0.75f);
  EXPECT_EQ(layer->viewport(), (std::pair<float, float>{8, 8}));
  EXPECT_TRUE(layer->clip_rects().empty());
  layer->set_opacity(1);
  layer->clear({0, 1, 0, 1});
  c.set_clip_rects({{0, 0, 4, 8}});
  // The layer's four rows land on canvas rows −1 to 2, so row 3 lies below it. The clip, 4 columns
  // wide, cuts away columns 4 and 5 of the layer's area.
  c.blit_layer(*layer, 2, -1, 0.5f);
  EXPECT_EQ(at(c, 2, 0), (Px{0, 255, 0, 255}));
  EXPECT_EQ(at(c, 3, 2), (Px{0, 255, 0, 255}));
  EXPECT_EQ(at(c, 4, 0), kClear);  // outside the clip
  EXPECT_EQ(at(c, 2, 3), kClear);  // below the layer
}

TEST(SoftwareCanvas, ResizeGivesTransparentPixelsOfTheNewSize) {
  SoftwareCanvas c(4, 4);
  c.clear(kWhite);
  // Resizing discards the white contents: the canvas comes back all zero at the new size.
  c.resize(6, 2);
  EXPECT_EQ(c.width(), 6u);
  EXPECT_EQ(c.pixels().size(), 6u * 2 * 4);
  EXPECT_TRUE(untouched(c));
}

TEST(SoftwareCanvas, ResponsiveSizeFollowsTheSmallerViewportSide) {
  struct Case {
    std::uint32_t w, h;
    float base, expected;
  };
  const Case cases[] = {
      {1080, 2400, 48, 72}, {412, 900, 48, 48}, {200, 200, 48, 33.6f}, {412, 412, -10, -10}};
  for (const auto& k : cases) {
    SoftwareCanvas c(k.w, k.h);
    EXPECT_FLOAT_EQ(c.responsive_size(k.base), k.expected);
  }
}

}  // namespace
}  // namespace fenra

namespace fenra {
namespace {

TEST(SoftwareCanvasEdges, ClipEdgesAreHardEvenAtFractionalPositions) {
  SoftwareCanvas c(8, 8);
  // The clip spans x 0.3 to 4.7 and y 1.6 to 4.9, with no edge on a whole pixel.
  c.set_clip_rects({{0.3f, 1.6f, 4.4f, 3.3f}});
  c.fill_rounded_rect({0, 0, 8, 8}, {1, 0, 0, 1}, {});
  // Every alpha byte must be exactly 0 or 255, so the clip adds no partial coverage even at
  // fractional edges.
  for (std::size_t i = 3; i < c.pixels().size(); i += 4) {
    EXPECT_TRUE(c.pixels()[i] == 0 || c.pixels()[i] == 255);
  }
  // Pixels whose centres lie inside: columns 0..4, rows 2..4.
  EXPECT_EQ(at(c, 0, 2)[3], 255);
  EXPECT_EQ(at(c, 4, 4)[3], 255);
  EXPECT_EQ(at(c, 5, 2)[3], 0);
  EXPECT_EQ(at(c, 0, 1)[3], 0);
  EXPECT_EQ(at(c, 0, 5)[3], 0);
}

TEST(SoftwareCanvasEdges, FarAwayGeometryKeepsItsVisiblePart) {
  SoftwareCanvas c(16, 16);
  // A long diagonal through the canvas whose ends lie far outside.
  c.draw_line({1, 0, 0, 1}, -1e9f, -1e9f, 1e9f, 1e9f, 2);
  EXPECT_EQ(at(c, 8, 8)[3], 255);
  EXPECT_EQ(at(c, 12, 3)[3], 0);
  // A huge image offset far left whose right part reaches the canvas.
  SoftwareCanvas img(16, 16);
  const std::vector<std::uint8_t> white{255, 255, 255, 255};
  // Starting at x = −100000 with width 100008, the image ends at x = 8. Column 7 is covered and
  // column 8 is not.
  img.draw_image_data(white, 1, 1, {-100000, 0, 100008, 4}, 1);
  EXPECT_EQ(at(img, 7, 1), (Px{255, 255, 255, 255}));
  EXPECT_EQ(at(img, 8, 1), kClear);
}

// A do-nothing Canvas that reports the Gles kind, so that blit_layer is handed a layer from
// another backend.
class OtherKindCanvas final : public Canvas {
 public:
  OtherKindCanvas() : Canvas(1, 1) {}
  CanvasKind kind() const override { return CanvasKind::Gles; }
  const char* kind_name() const override { return "GlesCanvas"; }
  void set_clip_rects(std::vector<Rect>) override {}
  std::vector<Rect> clip_rects() const override { return {}; }
  void clear_clip() override {}
  void clear(Color) override {}
  void clear_rects(std::span<const Rect>) override {}
  void fill_rounded_rect(Rect, Color, CornerRadii) override {}
  void stroke_rounded_rect(Rect, Color, CornerRadii, float) override {}
  void draw_line(Color, float, float, float, float, float) override {}
  void draw_image_data(std::span<const std::uint8_t>, std::uint32_t, std::uint32_t, Rect,
                       float) override {}
  void draw_text_with_font(std::string_view, Color, const std::optional<FontHandle>&, float, float,
                           float) override {}
  float measure_text_with_font(std::string_view, const std::optional<FontHandle>&, float) override {
    return 0;
  }
  void set_theme_fonts(std::shared_ptr<const FontSet>) override {}
  FontHandle font_for_family(std::string_view, std::uint16_t, FontStyle) override {
    return nullptr;
  }
  GlyphMetrics glyph_metrics(char32_t, float) override { return {}; }
  std::unique_ptr<Canvas> new_layer(std::uint32_t, std::uint32_t) override { return nullptr; }
  void blit_layer(const Canvas&, std::int32_t, std::int32_t, float) override {}
  void resize(std::uint32_t, std::uint32_t) override {}
};

TEST(SoftwareCanvasDeathTest, ProgrammingErrorsStopWithShortMessages) {
  // A zero width and a 2^29 × 1 size are both refused, and each message mentions the pixmap.
  EXPECT_DEATH(SoftwareCanvas(0, 4), "pixmap");
  EXPECT_DEATH(SoftwareCanvas(1u << 29, 1), "pixmap");
  SoftwareCanvas c(4, 4);
  OtherKindCanvas other;
  EXPECT_DEATH(c.blit_layer(other, 0, 0, 0), "not implemented: cross-backend blit not supported");
}

}  // namespace
}  // namespace fenra
