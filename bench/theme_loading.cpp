// Cost of reading the repository's default theme and of one gradient lookup table.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "gles_render/gradient_lut.h"
#include "theme/schema/mod.h"

namespace {

void BM_BuildDefaultTheme(benchmark::State& state) {
  // The folder is found from this source file's path: two levels up from bench/theme_loading.cpp,
  // then themes/default. The source tree must therefore exist where it was compiled.
  const auto folder =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "themes/default";
  for (auto _ : state) {
    auto t = fenra::build_theme(folder);
    // A failed build ends the run with the theme's error text instead of timing a failing path.
    if (!t.ok()) state.SkipWithError(t.error().display().c_str());
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_BuildDefaultTheme);

void BM_GradientLut(benchmark::State& state) {
  std::vector<fenra::ColorStop> stops;
  for (int i = 0; i < state.range(0); ++i) {
    // With Arg(2) the stops sit at 0 and 0.5; with Arg(64) at 0, 1/64 … 63/64. Positions never
    // reach 1.
    const float p = static_cast<float>(i) / static_cast<float>(state.range(0));
    stops.push_back({fenra::Color{p, 1 - p, 0.5f, 1}, p});
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(fenra::build_gradient_lut(stops, fenra::ColorSpace::LinearRgb));
  }
}
BENCHMARK(BM_GradientLut)->Arg(2)->Arg(64);

}  // namespace
