/*
 * Paint holds exactly one of three fills in a variant: a solid colour, or a linear or radial
 * gradient whose ColorStops are paired with the ColorSpace they are blended in. Every type here
 * compares member by member, so two paints are equal only when kind, stops, angle or centre, and
 * space all match.
 */
#pragma once
// Fills and corner shapes that elements carry and the theme resolves.

#include <cstdint>
#include <variant>
#include <vector>

#include "fenra/geometry.h"

namespace fenra {

// Corner radii in the order top-left, top-right, bottom-right, bottom-left.
struct CornerRadii {
  float top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;
  // One radius on every corner: all(4) gives {4, 4, 4, 4}.
  static CornerRadii all(float r) { return CornerRadii{r, r, r, r}; }
  bool operator==(const CornerRadii&) const = default;
};

enum class ColorSpace : std::uint8_t { Srgb = 0, LinearRgb = 1, Oklab = 2 };

struct ColorStop {
  Color color;
  float pos = 0;
  bool operator==(const ColorStop&) const = default;
};

struct Paint {
  struct Solid {
    Color color;
    bool operator==(const Solid&) const = default;
  };
  struct Linear {
    std::vector<ColorStop> stops;
    float angle_deg = 0;
    ColorSpace space = ColorSpace::Srgb;
    bool operator==(const Linear&) const = default;
  };
  struct Radial {
    std::vector<ColorStop> stops;
    float center_x = 0.5f, center_y = 0.5f;
    float radius = 0.5f;
    ColorSpace space = ColorSpace::Srgb;
    bool operator==(const Radial&) const = default;
  };
  std::variant<Solid, Linear, Radial> kind;

  // Only the solid case has a shortcut; a gradient is made by setting kind to a Linear or Radial.
  static Paint solid(Color c) { return Paint{Solid{c}}; }
  bool operator==(const Paint&) const = default;
};

}  // namespace fenra
