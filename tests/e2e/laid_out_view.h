#pragma once
// The program's view drawn in this process with the software canvas, so a test knows where the
// running window puts its widgets without asking the window.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "draw/surface.h"

namespace e2e {

// Keeps the last frame's pixels in memory and shows them nowhere.
class DiscardingPresenter : public fenra::FramePresenter {
 public:
  std::vector<std::uint8_t> bytes;
  std::optional<Buffer> acquire(std::uint32_t w, std::uint32_t h) override {
    bytes.resize(std::size_t(w) * h * 4);
    return Buffer{std::span<std::uint8_t>(bytes), &bytes};
  }
  void present(const std::vector<fenra::Rect>&, std::uint32_t, std::uint32_t) override {}
};

// One full frame of `tree` at the given size: its hit regions, scroll regions and caches.
inline fenra::FrameRecord laid_out(const fenra::Element& tree, std::uint32_t width,
                                   std::uint32_t height) {
  fenra::SurfaceFrameInput in;
  in.width = width;
  in.height = height;
  in.force_full = true;
  std::shared_ptr<fenra::Canvas> canvas;
  fenra::FrameRecord record;
  DiscardingPresenter presenter;
  fenra::draw_surface(in, canvas, record, tree, presenter);
  return record;
}

}  // namespace e2e
