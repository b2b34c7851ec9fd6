#pragma once

namespace fenra {

// A rectangle in logical pixels.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// A straight (not premultiplied) RGBA colour, each channel in 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Color&) const = default;
};

}  // namespace fenra
