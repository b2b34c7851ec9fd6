#pragma once
// Named scenes drawn on a software canvas, for comparing with reference pictures.

#include <functional>
#include <string>
#include <vector>

#include "software_render/software_canvas.h"

namespace fenra::render_fixture {

struct Scene {
  std::string name;
  std::uint32_t width, height;
  std::function<void(SoftwareCanvas&)> draw;
};

const std::vector<Scene>& scenes();

}  // namespace fenra::render_fixture
