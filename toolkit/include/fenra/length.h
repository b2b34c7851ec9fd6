#pragma once
// Sizes in the widget tree that are not plain numbers: a value in one of eight modes with
// optional bounds. Resolution against a viewport lives in the toolkit's layout code.

#include <cstdint>
#include <optional>

namespace fenra {

enum class LengthMode : std::uint32_t {
  Pixels = 0,
  PercentWidth = 1,
  PercentHeight = 2,
  PercentMin = 3,
  PercentMax = 4,
  // Portrait or square viewports use value as a percentage of the width, landscape ones
  // value2 as a percentage of the height.
  Orientation = 5,
  Em = 6,
  Scaled = 7,
};

struct Length {
  std::optional<float> minimum;
  std::optional<float> maximum;
  LengthMode mode = LengthMode::Pixels;
  float value = 0;
  float value2 = 0;

  static Length px(float v) { return Length{{}, {}, LengthMode::Pixels, v, 0}; }
  static Length percent_width(float v) { return Length{{}, {}, LengthMode::PercentWidth, v, 0}; }
  static Length percent_height(float v) { return Length{{}, {}, LengthMode::PercentHeight, v, 0}; }
  static Length percent_min(float v) { return Length{{}, {}, LengthMode::PercentMin, v, 0}; }
  static Length percent_max(float v) { return Length{{}, {}, LengthMode::PercentMax, v, 0}; }
  static Length orientation(float portrait, float landscape) {
    return Length{{}, {}, LengthMode::Orientation, portrait, landscape};
  }
  static Length em(float v) { return Length{{}, {}, LengthMode::Em, v, 0}; }
  static Length scaled(float v) { return Length{{}, {}, LengthMode::Scaled, v, 0}; }

  Length with_min(float m) const {
    Length l = *this;
    l.minimum = m;
    return l;
  }
  Length with_max(float m) const {
    Length l = *this;
    l.maximum = m;
    return l;
  }
  Length clamped(float lo, float hi) const { return with_min(lo).with_max(hi); }

  bool operator==(const Length&) const = default;
};

}  // namespace fenra
