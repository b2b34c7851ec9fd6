/*
 * Moves the pointer focus, keyboard focus and every touch point that name a removed surface over
 * to the main surface.
 */
#include "input/surface_gone.h"

namespace fenra {

void input_leaves_surface(InputRecord& input, SurfaceId gone) {
  if (input.pointer_focus == gone) input.pointer_focus = SurfaceId::main();
  if (input.keyboard_focus == gone) input.keyboard_focus = SurfaceId::main();
  for (auto& [touch, surface] : input.touch_points)
    if (surface == gone) surface = SurfaceId::main();
}

}  // namespace fenra
