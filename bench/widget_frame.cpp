// Drawing a settings-like page on the software canvas at 1280 x 800: a whole frame (measure,
// layout, draw, copy to shared memory) and a frame that only repaints a hovered row.
#include <benchmark/benchmark.h>

#include <vector>

#include "draw/surface.h"
#include "memory_presenter.h"
#include "toolkit/draw/scene_trees.h"

namespace {

using namespace fenra;

void BM_SettingsPageFullFrame(benchmark::State& state) {
  scenes::use_builtin_theme();
  auto page = scenes::settings_page(20);
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  bench::MemoryPresenter presenter;
  draw_surface(bench::frame_input(true), canvas, record, page, presenter);
  for (auto _ : state) {
    auto r = draw_surface(bench::frame_input(true), canvas, record, page, presenter);
    benchmark::DoNotOptimize(r.outcome);
  }
}
BENCHMARK(BM_SettingsPageFullFrame)->Unit(benchmark::kMillisecond);

void BM_SettingsPageHoverFrame(benchmark::State& state) {
  scenes::use_builtin_theme();
  auto page = scenes::settings_page(20);
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  bench::MemoryPresenter presenter;
  draw_surface(bench::frame_input(true), canvas, record, page, presenter);
  std::uint64_t rows[2] = {2, 3};  // two neighbouring list rows
  int i = 0;
  for (auto _ : state) {
    record.hovered = rows[i++ & 1];
    auto r = draw_surface(bench::frame_input(false), canvas, record, page, presenter);
    if (r.outcome != FrameOutcome::Partial) state.SkipWithError("expected a partial frame");
  }
}
BENCHMARK(BM_SettingsPageHoverFrame)->Unit(benchmark::kMillisecond);

}  // namespace
