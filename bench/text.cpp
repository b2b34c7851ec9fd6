// Shaping and drawing one 40-character interface line on the software canvas, with cold caches
// (shaped-run cache emptied, fresh canvas without rasterised glyphs) and warm ones.

#include "text/canvas_text.h"

#include <benchmark/benchmark.h>

#include "software_render/software_canvas.h"
#include "text/shaping.h"

namespace {

using namespace fenra;

// Benchmarks that take a range use kLatin for Arg 0 and kMixed for Arg 1. kMixed mixes Latin with
// Cyrillic, Han and Devanagari text.
const char* kLatin = "Connected to Talvio-5G, signal strong ok";  // 40 characters
const char* kMixed = "Wi-Fi: Настройки сети · 设置 · सेटिंग्स ok";

void BM_ShapeTextOneFont(benchmark::State& state) {
  const FontRef f = primary_font();
  // shape_text shapes with the primary font's shaping data alone, with no fallback and no run
  // cache involved.
  for (auto _ : state) benchmark::DoNotOptimize(shape_text(kLatin, f.shaping_data(), 0, false, 16));
}
BENCHMARK(BM_ShapeTextOneFont);

void BM_ShapeWithFallbackCold(benchmark::State& state) {
  const FontRef f = primary_font();
  const char* text = state.range(0) ? kMixed : kLatin;
  for (auto _ : state) {
    // The cache is emptied inside the timed loop, so each iteration counts the clear as well as a
    // full shaping.
    clear_shaped_run_cache();
    benchmark::DoNotOptimize(shape_with_fallback(text, f, f, 16));
  }
}
BENCHMARK(BM_ShapeWithFallbackCold)->Arg(0)->Arg(1);

void BM_ShapeWithFallbackCached(benchmark::State& state) {
  const FontRef f = primary_font();
  const char* text = state.range(0) ? kMixed : kLatin;
  // One untimed call fills the shaped-run cache, so the timed calls find their runs already
  // shaped.
  shape_with_fallback(text, f, f, 16);
  for (auto _ : state) benchmark::DoNotOptimize(shape_with_fallback(text, f, f, 16));
}
BENCHMARK(BM_ShapeWithFallbackCached)->Arg(0)->Arg(1);

void BM_DrawLineCold(benchmark::State& state) {
  const char* text = state.range(0) ? kMixed : kLatin;
  for (auto _ : state) {
    // Timing pauses while the cache is emptied and a new 480 × 40 canvas is built. Only draw_text
    // is measured, with no shaped runs and no rasterised glyphs to reuse.
    state.PauseTiming();
    clear_shaped_run_cache();
    SoftwareCanvas canvas(480, 40);
    state.ResumeTiming();
    canvas.draw_text(text, Color{0, 0, 0, 1}, 4, 28, 16);
    benchmark::DoNotOptimize(canvas.pixels().data());
  }
}
BENCHMARK(BM_DrawLineCold)->Arg(0)->Arg(1);

void BM_DrawLineCached(benchmark::State& state) {
  const char* text = state.range(0) ? kMixed : kLatin;
  SoftwareCanvas canvas(480, 40);
  // This warm-up draw fills both caches before timing starts.
  canvas.draw_text(text, Color{0, 0, 0, 1}, 4, 28, 16);
  for (auto _ : state) {
    canvas.draw_text(text, Color{0, 0, 0, 1}, 4, 28, 16);
    benchmark::DoNotOptimize(canvas.pixels().data());
  }
}
BENCHMARK(BM_DrawLineCached)->Arg(0)->Arg(1);

void BM_MeasureLineCached(benchmark::State& state) {
  SoftwareCanvas canvas(480, 40);
  // There is no warm-up call, so only the first iteration measures the line cold.
  for (auto _ : state) benchmark::DoNotOptimize(canvas.measure_text(kLatin, 16));
}
BENCHMARK(BM_MeasureLineCached);

}  // namespace
