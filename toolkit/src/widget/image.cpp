/*
 * Gives an Image element's preferred width and height in one of three ways. A single size fixes
 * the image's side along the viewport's shorter side, and the pixel aspect ratio sets the other
 * side. Otherwise an explicit width and height are used as given. Otherwise the image takes the
 * available width and the aspect ratio sets its height.
 */
#include "widget/image.h"

#include <algorithm>
#include <cmath>

#include "layout/length.h"

namespace fenra {

std::pair<float, float> measure_image(const Element::Image& image, const Canvas& canvas,
                                      float available_width) {
  const auto w = static_cast<float>(image.pixel_width);
  const auto h = static_cast<float>(image.pixel_height);
  if (image.size) {
    const float v = std::fmax(resolve_length(canvas, *image.size), 0.0f);
    if (image.pixel_width != 0 && image.pixel_height != 0) {
      const auto [vw, vh] = canvas.viewport();
      // Size 100 with a 200×100 image gives 100×50 in a portrait viewport and 200×100 in a
      // landscape one.
      if (vw <= vh) return {v, v * h / w};
      return {v * w / h, v};
    }
    return {v, v};
  }
  if (image.explicit_size) {
    // std::fmax makes a negative or NaN length 0.
    return {std::fmax(resolve_length(canvas, image.explicit_size->first), 0.0f),
            std::fmax(resolve_length(canvas, image.explicit_size->second), 0.0f)};
  }
  // An image without pixel width has no aspect ratio to scale by: it takes no height.
  if (image.pixel_width == 0) return {available_width, 0.0f};
  return {available_width, available_width * h / w};
}

}  // namespace fenra
