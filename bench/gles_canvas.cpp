// OpenGL ES canvas on the surfaceless platform (llvmpipe here): a full 1280 × 800
// settings-like frame (page clear, title bar, twenty rounded rows with labels, values and
// dividers, an icon per row), finished with glFinish so the GPU work is counted.
#include "gles_render/gles_canvas.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gles_render/surfaceless_gl.h"

namespace {

using namespace fenra;

constexpr std::uint32_t kW = 1280, kH = 800;

void settings_frame(GlesCanvas& c, const std::vector<std::uint8_t>& icon) {
  c.clear({0.96f, 0.96f, 0.97f, 1});
  c.fill_rounded_rect({0, 0, kW, 48}, {0.9f, 0.9f, 0.92f, 1}, {});
  c.draw_text("Settings", {0.1f, 0.1f, 0.1f, 1}, 16, 32, 18);
  for (int i = 0; i < 18; ++i) {
    const float y = 60.0f + static_cast<float>(i) * 40.0f;
    c.fill_rounded_rect({16, y, kW - 32.0f, 36}, {1, 1, 1, 1}, CornerRadii::all(12));
    c.draw_image_data(icon, 24, 24, {28, y + 6, 24, 24}, 1);
    c.draw_text("Wi-Fi network " + std::to_string(i), {0.1f, 0.1f, 0.1f, 1}, 64, y + 24, 15);
    c.draw_text("Connected", {0.4f, 0.4f, 0.45f, 1}, kW - 160.0f, y + 24, 13);
    c.draw_line({0, 0, 0, 0.08f}, 32, y + 36, kW - 32.0f, y + 36, 1);
  }
}

void BM_GlesSettingsFrame(benchmark::State& state) {
  std::string why;
  const auto* ctx = surfaceless_gl(&why);
  if (!ctx) {
    state.SkipWithError(why.c_str());
    return;
  }
  GlesCanvas c(ctx->gl, ctx->is_gles3, kW, kH);
  std::vector<std::uint8_t> icon(24 * 24 * 4, 200);
  for (auto _ : state) {
    settings_frame(c, icon);
    ctx->gl->Finish();
  }
}
BENCHMARK(BM_GlesSettingsFrame)->Unit(benchmark::kMillisecond);

}  // namespace
