#pragma once

#include <utility>

#include "draw/canvas.h"
#include "fenra/element.h"

namespace fenra {

// Preferred size of an Image element, in buffer pixels.
std::pair<float, float> measure_image(const Element::Image& image, const Canvas& canvas,
                                      float available_width);

}  // namespace fenra
