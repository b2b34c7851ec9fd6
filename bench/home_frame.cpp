// The home page end to end on the software canvas at 1280 x 800: building its tree and drawing
// a whole frame, and one search keystroke (update with the new text, view, frame).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/msg.h"
#include "app/state.h"
#include "app/update.h"
#include "draw/surface.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "ui/view.h"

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

// The icon theme of the page tests, so rows draw their icons as on a themed system.
void use_icon_theme() {
  Theme t;
  t.id = "pages-icons";
  t.name = t.id;
  t.folder = std::filesystem::path(__FILE__).parent_path().parent_path() /
             "tests/fixtures/themes/pages-icons";
  set_active_theme(t);
  set_current_locale("en");
}

talvio::State home_state() {
  talvio::State s;
  s.wifi_enabled = true;
  s.connected_ssid = "Home";
  s.battery_percent = 80;
  return s;
}

void BM_HomeViewAndFullFrame(benchmark::State& st) {
  use_icon_theme();
  const auto s = home_state();
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  MemoryPresenter presenter;
  draw_surface(input(true), canvas, record, talvio::view(s), presenter);
  for (auto _ : st) {
    auto tree = talvio::view(s);
    auto r = draw_surface(input(true), canvas, record, tree, presenter);
    benchmark::DoNotOptimize(r.outcome);
  }
}
BENCHMARK(BM_HomeViewAndFullFrame)->Unit(benchmark::kMillisecond);

// One more letter typed into the search field: the update, the filtered list, the frame.
void BM_SearchKeystroke(benchmark::State& st) {
  use_icon_theme();
  auto s = home_state();
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  MemoryPresenter presenter;
  draw_surface(input(true), canvas, record, talvio::view(s), presenter);
  const std::string words[2] = {"s", "so"};  // "s" matches many pages, "so" a few
  int i = 0;
  for (auto _ : st) {
    talvio::update(s, talvio::Msg::SetSearch{words[i++ & 1]});
    auto tree = talvio::view(s);
    auto r = draw_surface(input(false), canvas, record, tree, presenter);
    benchmark::DoNotOptimize(r.outcome);
  }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
