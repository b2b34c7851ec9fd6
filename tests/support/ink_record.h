#pragma once
// What a view puts where when the window draws it: the tree is laid out and walked as the window's
// full frame walks it, measured with a software canvas's fonts, through a canvas that keeps every
// element the walk placed, every shape drawn and, for every text, the ink of its glyphs as drawn
// (each glyph in the font that draws it, where the pixels it covers at least half fall, inside
// the clip in force). No pixel is filled: nothing here reads them, and filling whole windows at
// every width, scale and text scale would cost most of the time.
// All rectangles are window coordinates in buffer pixels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fenra/element.h"
#include "fenra/geometry.h"

namespace talvio::test {

// One element the walk placed, in walk order.
struct Placed {
  const fenra::Element* element = nullptr;
  fenra::Rect rect{};
  // The canvas it was drawn on: 0 is the window, others are scroll views' canvases.
  std::size_t canvas = 0;
};

// One text as drawn.
struct DrawnText {
  std::string text;
  // The glyphs' covered pixels; none when nothing of it shows (empty, or clipped away).
  std::optional<fenra::Rect> ink;
  // The ink of the closing "..." when the text ends with one.
  std::optional<fenra::Rect> dots;
  // The glyphs' covered pixels wherever they fall, clip or not: `ink` is less where the clip
  // cuts the text.
  std::optional<fenra::Rect> whole_ink;
  // The line the text is set on: from its pen across its advance, and from the font's ascent
  // above the baseline down to its descent below it.
  fenra::Rect line{};
  float size = 0;         // the size it is drawn at, in logical pixels
  std::size_t owner = 0;  // the element drawing it (index into placed)
  std::size_t order = 0;  // drawing order over the whole record
};

// A fill, outline, line or image as drawn (its area inside the clip).
struct DrawnShape {
  fenra::Rect area{};
  std::size_t owner = 0;
  std::size_t order = 0;
  bool image = false;  // a picture, such as an icon
};

// Where a canvas's drawing may go: the window, or a scroll view's width with no limit
// downwards or upwards (its content scrolls).
struct CanvasBounds {
  fenra::Rect area{};
};

struct InkRecord {
  std::vector<Placed> placed;
  std::vector<DrawnText> texts;
  std::vector<DrawnShape> shapes;
  std::vector<CanvasBounds> canvases;
  // Interactive widgets and their names, as the walk recorded them.
  std::vector<fenra::HitRegion> hit_regions;
};

// Lays out and draws `tree` in a window of `width` x `height` logical pixels at `scale`, with
// the active theme's font families, as the window's full frame does.
InkRecord draw_recorded(const fenra::Element& tree, std::uint32_t width, std::uint32_t height,
                        std::uint32_t scale = 1);

}  // namespace talvio::test
