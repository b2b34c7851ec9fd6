#pragma once
// A frame presenter for drawing a view in the test's own process: the frame's pixels stay in
// memory and are shown nowhere.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "draw/surface.h"

namespace test_support {

class DiscardingPresenter : public fenra::FramePresenter {
 public:
  std::vector<std::uint8_t> bytes;
  std::optional<Buffer> acquire(std::uint32_t w, std::uint32_t h) override {
    bytes.resize(std::size_t(w) * h * 4);
    return Buffer{std::span<std::uint8_t>(bytes), &bytes};
  }
  void present(const std::vector<fenra::Rect>&, std::uint32_t, std::uint32_t) override {}
};

}  // namespace test_support
