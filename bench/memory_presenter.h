#pragma once
// What the frame benchmarks draw into: memory instead of a compositor's shared buffers, at the
// 1280 x 800 size of a laptop window.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "draw/surface.h"

namespace bench {

// Two buffers in turn, as the shared-memory pool hands them out while the compositor holds
// the other one.
class MemoryPresenter : public fenra::FramePresenter {
 public:
  std::vector<std::uint8_t> buffers[2];
  int next = 0;
  std::optional<Buffer> acquire(std::uint32_t w, std::uint32_t h) override {
    auto& b = buffers[next];
    next ^= 1;
    b.resize(std::size_t(w) * h * 4);
    return Buffer{std::span<std::uint8_t>(b), &b};
  }
  void present(const std::vector<fenra::Rect>&, std::uint32_t, std::uint32_t) override {}
};

// A frame of the whole window, or one that repaints only what changed.
inline fenra::SurfaceFrameInput frame_input(bool force_full) {
  fenra::SurfaceFrameInput in;
  in.width = 1280;
  in.height = 800;
  in.force_full = force_full;
  in.clear = fenra::Color{1, 1, 1, 1};
  in.fallback_theme = false;
  return in;
}

}  // namespace bench
