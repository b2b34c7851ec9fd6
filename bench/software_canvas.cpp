// Software canvas throughput on a 1280 × 800 frame: a full clear, a full rounded fill, a list of
// 20 rounded rows with dividers, a clipped list, and the copy into a shared-memory buffer.
#include <benchmark/benchmark.h>

#include <vector>

#include "software_render/software_canvas.h"

namespace {

using fenra::Color;
using fenra::CornerRadii;
using fenra::Rect;
using fenra::SoftwareCanvas;

// Every benchmark uses this frame size: 1280 × 800 = 1,024,000 pixels per iteration, and a
// 4,096,000-byte buffer for copy_to_shm.
constexpr std::uint32_t kW = 1280, kH = 800;

// The frame is cleared, then 20 rows 36 high are drawn 39.5 apart starting at y = 8, each with a
// 1-wide divider along its bottom edge. The last row runs from 8 + 19 × 39.5 = 758.5 to 794.5,
// inside the 800-high frame. Every other row starts on a half pixel.
void draw_rows(SoftwareCanvas& c) {
  c.clear({0.96f, 0.96f, 0.96f, 1});
  for (int i = 0; i < 20; ++i) {
    const float y = 8.0f + static_cast<float>(i) * 39.5f;
    c.fill_rounded_rect({16, y, kW - 32.0f, 36}, {1, 1, 1, 1}, CornerRadii::all(12));
    c.draw_line({0, 0, 0, 0.08f}, 32, y + 36, kW - 32.0f, y + 36, 1);
  }
}

void BM_ClearFrame(benchmark::State& state) {
  SoftwareCanvas c(kW, kH);
  for (auto _ : state) {
    c.clear({0.2f, 0.3f, 0.4f, 1});
    benchmark::DoNotOptimize(c.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_ClearFrame);

void BM_FillFrameRounded(benchmark::State& state) {
  SoftwareCanvas c(kW, kH);
  for (auto _ : state) {
    // A translucent fill (alpha 0.9) with 16-radius corners covers the whole frame.
    c.fill_rounded_rect({0, 0, kW, kH}, {0.2f, 0.3f, 0.4f, 0.9f}, CornerRadii::all(16));
    benchmark::DoNotOptimize(c.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_FillFrameRounded);

void BM_FillFramePlainTranslucent(benchmark::State& state) {
  SoftwareCanvas c(kW, kH);
  for (auto _ : state) {
    // This is the same translucent whole-frame fill with default corner radii, for comparison with
    // the rounded one.
    c.fill_rounded_rect({0, 0, kW, kH}, {0.2f, 0.3f, 0.4f, 0.9f}, {});
    benchmark::DoNotOptimize(c.pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_FillFramePlainTranslucent);

void BM_RoundedRowList20(benchmark::State& state) {
  SoftwareCanvas c(kW, kH);
  for (auto _ : state) {
    draw_rows(c);
    benchmark::DoNotOptimize(c.pixels().data());
  }
}
BENCHMARK(BM_RoundedRowList20);

void BM_RoundedRowList20Clipped(benchmark::State& state) {
  SoftwareCanvas c(kW, kH);
  for (auto _ : state) {
    // With {x, y, w, h} rectangles, the clips are y 100–400 and y 500–700. The clip is cleared
    // after the draw so it does not carry into the next iteration.
    c.set_clip_rects({{0, 100, kW, 300}, {0, 500, kW, 200}});
    draw_rows(c);
    c.clear_clip();
    benchmark::DoNotOptimize(c.pixels().data());
  }
}
BENCHMARK(BM_RoundedRowList20Clipped);

void BM_CopyToShm(benchmark::State& state) {
  SoftwareCanvas c(kW, kH);
  std::vector<std::uint8_t> shm(static_cast<std::size_t>(kW) * kH * 4);
  // range(0) sets copy_to_shm's swap flag; the benchmark is registered with both 0 and 1.
  const bool swap = state.range(0) != 0;
  for (auto _ : state) {
    c.copy_to_shm(shm, swap);
    benchmark::DoNotOptimize(shm.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(shm.size()));
}
BENCHMARK(BM_CopyToShm)->Arg(0)->Arg(1);

}  // namespace
