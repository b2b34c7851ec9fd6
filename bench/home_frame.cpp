// The home page end to end on the software canvas at 1280 x 800: building its tree and drawing
// a whole frame, and one search keystroke (update with the new text, view, frame), also into a
// search field that holds as much as a field takes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "app/msg.h"
#include "app/state.h"
#include "app/update.h"
#include "draw/surface.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "memory_presenter.h"
#include "ui/view.h"

namespace {

using namespace fenra;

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
  bench::MemoryPresenter presenter;
  draw_surface(bench::frame_input(true), canvas, record, talvio::view(s), presenter);
  for (auto _ : st) {
    auto tree = talvio::view(s);
    auto r = draw_surface(bench::frame_input(true), canvas, record, tree, presenter);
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
  bench::MemoryPresenter presenter;
  draw_surface(bench::frame_input(true), canvas, record, talvio::view(s), presenter);
  const std::string words[2] = {"s", "so"};  // "s" matches many pages, "so" a few
  int i = 0;
  for (auto _ : st) {
    talvio::update(s, talvio::Msg::SetSearch{words[i++ & 1]});
    auto tree = talvio::view(s);
    auto r = draw_surface(bench::frame_input(false), canvas, record, tree, presenter);
    benchmark::DoNotOptimize(r.outcome);
  }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// The same keystroke at the end of a full search field (4096 bytes, what a paste is cut to).
void BM_SearchKeystrokeIntoAFullField(benchmark::State& st) {
  use_icon_theme();
  auto s = home_state();
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  bench::MemoryPresenter presenter;
  const std::string full(4095, 'w');
  talvio::update(s, talvio::Msg::SetSearch{full});
  draw_surface(bench::frame_input(true), canvas, record, talvio::view(s), presenter);
  const std::string words[2] = {full + "i", full};
  int i = 0;
  for (auto _ : st) {
    talvio::update(s, talvio::Msg::SetSearch{words[i++ & 1]});
    auto tree = talvio::view(s);
    auto r = draw_surface(bench::frame_input(false), canvas, record, tree, presenter);
    benchmark::DoNotOptimize(r.outcome);
  }
}
BENCHMARK(BM_SearchKeystrokeIntoAFullField)->Unit(benchmark::kMillisecond);

// One more letter typed at the end of a full search field that has the focus, so the caret
// places the text: Latin, and Hindi (shaped into conjuncts, three bytes a letter).
void keystroke_into_focused_full_field(benchmark::State& st, const std::string& unit,
                                       const std::string& letter) {
  use_icon_theme();
  auto s = home_state();
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  bench::MemoryPresenter presenter;
  std::string full;
  while (full.size() + unit.size() + letter.size() <= 4096) full += unit;
  talvio::update(s, talvio::Msg::SetSearch{full});
  draw_surface(bench::frame_input(true), canvas, record, talvio::view(s), presenter);
  for (const auto& r : record.hit_regions)
    if (std::holds_alternative<Interaction::TextEdit>(r.interaction.kind)) {
      record.focused = r.widget_index;
      record.caches.carets[r.widget_index] = 4096;
      record.caches.anchors[r.widget_index] = 4096;
    }
  if (!record.focused) st.SkipWithError("no search field");
  const std::string words[2] = {full + letter, full};
  int i = 0;
  for (auto _ : st) {
    talvio::update(s, talvio::Msg::SetSearch{words[i++ & 1]});
    auto tree = talvio::view(s);
    auto r = draw_surface(bench::frame_input(false), canvas, record, tree, presenter);
    benchmark::DoNotOptimize(r.outcome);
  }
}

void BM_SearchKeystrokeAtTheCaretOfAFullField(benchmark::State& st) {
  keystroke_into_focused_full_field(st, "w", "i");
}
BENCHMARK(BM_SearchKeystrokeAtTheCaretOfAFullField)->Unit(benchmark::kMillisecond);

void BM_SearchKeystrokeAtTheCaretOfAFullHindiField(benchmark::State& st) {
  keystroke_into_focused_full_field(st, "हिन्दी में खोज ", "क");
}
BENCHMARK(BM_SearchKeystrokeAtTheCaretOfAFullHindiField)->Unit(benchmark::kMillisecond);

}  // namespace
