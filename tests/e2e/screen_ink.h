#pragma once
// Reading ink off a screenshot: a pixel far from the background, and the runs of pixel rows of an
// area that hold ink (one run per line of text).

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fenra/geometry.h"
#include "support/picture.h"

namespace e2e {

inline bool far_apart(const unsigned char* p, const unsigned char* q) {
  return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 120;
}

// The area within an image of `width` x `height`.
inline fenra::Rect clipped(fenra::Rect r, int width, int height) {
  const float x0 = std::max(r.x, 0.0f), y0 = std::max(r.y, 0.0f);
  const float x1 = std::min(r.x + r.width, static_cast<float>(width));
  const float y1 = std::min(r.y + r.height, static_cast<float>(height));
  return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// The runs of pixel rows of `area` that hold ink (pixels far from the area's top-left pixel, its
// background), top to bottom, as [first, last] rows.
inline std::vector<std::pair<int, int>> ink_bands(const test_support::RgbaImage& img,
                                                  fenra::Rect area) {
  area = clipped(area, img.width, img.height);
  const int x0 = static_cast<int>(area.x), y0 = static_cast<int>(area.y);
  const int x1 = static_cast<int>(area.x + area.width), y1 = static_cast<int>(area.y + area.height);
  std::vector<std::pair<int, int>> bands;
  if (x0 >= x1 || y0 >= y1) return bands;
  const unsigned char* bg = img.at(x0, y0);
  bool in_band = false;
  for (int y = y0; y < y1; ++y) {
    bool ink = false;
    for (int x = x0; x < x1 && !ink; ++x) ink = far_apart(img.at(x, y), bg);
    if (ink && !in_band) bands.push_back({y, y});
    if (ink) bands.back().second = y;
    in_band = ink;
  }
  return bands;
}

}  // namespace e2e
