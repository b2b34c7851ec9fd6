#pragma once
// The program's view drawn in this process with the software canvas, so a test knows where the
// running window puts its widgets without asking the window.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "draw/surface.h"
#include "support/discarding_presenter.h"

namespace e2e {

// One full frame of `tree` at the given size in logical pixels and buffer scale: its hit
// regions, scroll regions (in buffer pixels) and caches.
inline fenra::FrameRecord laid_out(const fenra::Element& tree, std::uint32_t width,
                                   std::uint32_t height, std::int32_t scale = 1) {
  fenra::SurfaceFrameInput in;
  in.width = width;
  in.height = height;
  in.buffer_scale = scale;
  in.force_full = true;
  std::shared_ptr<fenra::Canvas> canvas;
  fenra::FrameRecord record;
  test_support::DiscardingPresenter presenter;
  fenra::draw_surface(in, canvas, record, tree, presenter);
  return record;
}

}  // namespace e2e
