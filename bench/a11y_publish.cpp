// What a drawn frame costs the loop and the bridge while an assistive technology listens: the
// home page's accessibility tree built from the frame's hit regions and items, indexed for the
// bridge and compared with the tree published before (the events to send). Once for the first
// publication of the home page, once for the frame after the pointer moved onto a row, and once
// for the Date & Time page with its calendar open, longer than the window, whose controls
// below the fold are published too.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "a11y/atspi_model.h"
#include "a11y/tree.h"
#include "app/state.h"
#include "draw/surface.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "memory_presenter.h"
#include "ui/view.h"

namespace {

using namespace fenra;

void use_icon_theme() {
  Theme t;
  t.id = "pages-icons";
  t.name = t.id;
  t.folder = std::filesystem::path(__FILE__).parent_path().parent_path() /
             "tests/fixtures/themes/pages-icons";
  set_active_theme(t);
  set_current_locale("en");
}

A11ySurface surface_of(const FrameRecord& record) {
  A11ySurface s;
  s.is_main = true;
  s.width = 1280;
  s.height = 800;
  s.focused = record.focused;
  s.pressed = record.pressed;
  s.hit_regions = record.hit_regions;
  s.items = record.accessible_nodes;
  s.carets = record.caches.carets;
  // Every row of the home list, those below the fold too, as the loop hands them over.
  s.hidden_regions = record.caches.hidden_regions;
  for (const auto& area : record.scroll_regions) {
    auto rows = record.caches.list_rows.find(area.widget_index);
    if (rows == record.caches.list_rows.end() || rows->second.empty()) continue;
    auto& keys = s.lists.emplace_back();
    for (const auto& row : rows->second) keys.push_back(row.widget_index);
  }
  if (!record.scroll_regions.empty()) s.scroll_axis = record.scroll_regions.back().axis;
  return s;
}

struct HomeFrames {
  A11ySurface first;
  A11ySurface hovered;
};

HomeFrames home_frames() {
  use_icon_theme();
  talvio::State state;
  state.wifi_enabled = true;
  state.connected_ssid = "Home";
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  bench::MemoryPresenter presenter;
  draw_surface(bench::frame_input(true), canvas, record, talvio::view(state), presenter);
  HomeFrames f;
  f.first = surface_of(record);
  // The pointer rests on the Wi-Fi row.
  for (const auto& r : record.hit_regions)
    if (r.accessible_name == "Wi-Fi") record.hovered = r.widget_index;
  draw_surface(bench::frame_input(false), canvas, record, talvio::view(state), presenter);
  f.hovered = surface_of(record);
  return f;
}

void BM_PublishHomeTree(benchmark::State& st) {
  const HomeFrames frames = home_frames();
  const A11yPublishedTree none;
  std::size_t nodes = 0;
  for (auto _ : st) {
    auto update = build_accessibility_tree({frames.first}, 0, "talvio-settings");
    auto tree = publish_tree(std::move(update), true);
    auto events = atspi_events(none, tree);
    nodes = tree.nodes.size();
    benchmark::DoNotOptimize(events);
  }
  st.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_PublishHomeTree)->Unit(benchmark::kMicrosecond);

void BM_DiffAfterHover(benchmark::State& st) {
  const HomeFrames frames = home_frames();
  const A11yPublishedTree before =
      publish_tree(build_accessibility_tree({frames.first}, 0, "talvio-settings"), true);
  std::size_t events_sent = 0;
  for (auto _ : st) {
    auto tree =
        publish_tree(build_accessibility_tree({frames.hovered}, 0, "talvio-settings"), true);
    auto events = atspi_events(before, tree);
    events_sent = events.size();
    benchmark::DoNotOptimize(events);
  }
  st.counters["events"] = static_cast<double>(events_sent);
}
BENCHMARK(BM_DiffAfterHover)->Unit(benchmark::kMicrosecond);

void BM_PublishLongPageTree(benchmark::State& st) {
  use_icon_theme();
  talvio::State state;
  state.page = talvio::Page::DateTime;
  // Set by hand, with the calendar open: the time picker and the Apply button lie below it.
  state.ntp_enabled = false;
  state.date_picker_open = true;
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  bench::MemoryPresenter presenter;
  draw_surface(bench::frame_input(true), canvas, record, talvio::view(state), presenter);
  const A11ySurface frame = surface_of(record);
  const A11yPublishedTree none;
  std::size_t nodes = 0, below = 0;
  for (auto _ : st) {
    auto update = build_accessibility_tree({frame}, 0, "talvio-settings");
    auto tree = publish_tree(std::move(update), true);
    auto events = atspi_events(none, tree);
    nodes = tree.nodes.size();
    benchmark::DoNotOptimize(events);
    below = 0;
    for (const auto& [id, n] : tree.nodes) below += n.node.offscreen ? 1 : 0;
  }
  st.counters["nodes"] = static_cast<double>(nodes);
  st.counters["below_the_fold"] = static_cast<double>(below);
}
BENCHMARK(BM_PublishLongPageTree)->Unit(benchmark::kMicrosecond);

}  // namespace
