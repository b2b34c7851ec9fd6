// Drawing a settings-like page on the software canvas at 1280 x 800: a whole frame (measure,
// layout, draw, copy to shared memory) and a frame that only repaints a hovered row.
#include <benchmark/benchmark.h>

#include <vector>

#include "draw/surface.h"
#include "toolkit/draw/scene_trees.h"

namespace {

using namespace fenra;

// Two buffers in turn, as the shared-memory pool hands them out while the compositor holds
// the other one.
class MemoryPresenter : public FramePresenter {
 public:
  std::vector<std::uint8_t> buffers[2];
  int next = 0;
  std::optional<Buffer> acquire(std::uint32_t w, std::uint32_t h) override {
    auto& b = buffers[next];
    next ^= 1;
    b.resize(std::size_t(w) * h * 4);
    return Buffer{std::span<std::uint8_t>(b), &b};
  }
  void present(const std::vector<Rect>&, std::uint32_t, std::uint32_t) override {}
};

SurfaceFrameInput input(bool force_full) {
  SurfaceFrameInput in;
  in.width = 1280;
  in.height = 800;
  in.force_full = force_full;
  in.clear = Color{1, 1, 1, 1};
  in.fallback_theme = false;
  return in;
}

void BM_SettingsPageFullFrame(benchmark::State& state) {
  scenes::use_builtin_theme();
  auto page = scenes::settings_page(20);
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  MemoryPresenter presenter;
  draw_surface(input(true), canvas, record, page, presenter);
  for (auto _ : state) {
    auto r = draw_surface(input(true), canvas, record, page, presenter);
    benchmark::DoNotOptimize(r.outcome);
  }
}
BENCHMARK(BM_SettingsPageFullFrame)->Unit(benchmark::kMillisecond);

void BM_SettingsPageHoverFrame(benchmark::State& state) {
  scenes::use_builtin_theme();
  auto page = scenes::settings_page(20);
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  MemoryPresenter presenter;
  draw_surface(input(true), canvas, record, page, presenter);
  std::uint64_t rows[2] = {2, 3};  // two neighbouring list rows
  int i = 0;
  for (auto _ : state) {
    record.hovered = rows[i++ & 1];
    auto r = draw_surface(input(false), canvas, record, page, presenter);
    if (r.outcome != FrameOutcome::Partial) state.SkipWithError("expected a partial frame");
  }
}
BENCHMARK(BM_SettingsPageHoverFrame)->Unit(benchmark::kMillisecond);

}  // namespace
