// The Apps page with short names against names of a megabyte, on the software canvas at
// 1280 x 800: opening it (reading the desktop entries, the view and its first whole frame with
// nothing of its texts measured before), those two parts alone, and a hover frame (the view and
// a frame that repaints the row the pointer left and the one it entered). Arguments: 1 for
// names of a megabyte, 0 for short ones; the number of entries.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/state.h"
#include "canvas/canvas.h"
#include "draw/surface.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "memory_presenter.h"
#include "system/installed_apps.h"
#include "text/canvas_text.h"
#include "theme/active.h"
#include "ui/view.h"

namespace {

using namespace fenra;

// A folder of `count` desktop entries, removed with the object.
class EntryFolder {
 public:
  EntryFolder(bool huge, int count) {
    char pattern[] = "/tmp/bench-apps-XXXXXX";
    path_ = ::mkdtemp(pattern);
    std::string name;
    if (huge) {
      while (name.size() < 1000000) name += "Application with a long name é ";
    }
    for (int i = 0; i < count; ++i) {
      std::ofstream(path_ / ("app" + std::to_string(i) + ".desktop"))
          << "[Desktop Entry]\nType=Application\nName=" << std::to_string(i) << " " << name
          << (huge ? "" : "Files") << "\nExec=true\n";
    }
  }
  ~EntryFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

talvio::State apps_state() {
  reset_active_theme_for_tests();
  set_active_theme(fallback_theme());
  set_dark(false);
  set_current_locale("en");
  talvio::State s;
  s.page = talvio::Page::Apps;
  return s;
}

void BM_AppsPageOpen(benchmark::State& st) {
  const EntryFolder folder(st.range(0) != 0, static_cast<int>(st.range(1)));
  auto s = apps_state();
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  bench::MemoryPresenter presenter;
  draw_surface(bench::frame_input(true), canvas, record, talvio::view(s), presenter);
  for (auto _ : st) {
    // Nothing of the last round's texts is known any more.
    clear_shaped_run_cache();
    canvas->shortened_labels().clear();
    s.installed_apps = talvio::list_installed_apps_in({folder.path()});
    auto r = draw_surface(bench::frame_input(true), canvas, record, talvio::view(s), presenter);
    benchmark::DoNotOptimize(r.outcome);
  }
}
BENCHMARK(BM_AppsPageOpen)
    ->Args({0, 2})
    ->Args({1, 2})
    ->Args({0, 20})
    ->Args({1, 20})
    ->Unit(benchmark::kMillisecond);

// The reading alone, as the apps lane does it off the loop thread: every entry read whole and
// checked as text before it is parsed.
void BM_AppsListing(benchmark::State& st) {
  const EntryFolder folder(st.range(0) != 0, static_cast<int>(st.range(1)));
  for (auto _ : st) benchmark::DoNotOptimize(talvio::list_installed_apps_in({folder.path()}));
}
BENCHMARK(BM_AppsListing)
    ->Args({0, 2})
    ->Args({1, 2})
    ->Args({0, 20})
    ->Args({1, 20})
    ->Unit(benchmark::kMillisecond);

// The page's first frame on the loop thread once the list has arrived, with nothing of its
// texts measured before.
void BM_AppsPageFirstFrame(benchmark::State& st) {
  const EntryFolder folder(st.range(0) != 0, static_cast<int>(st.range(1)));
  auto s = apps_state();
  const auto apps = talvio::list_installed_apps_in({folder.path()});
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  bench::MemoryPresenter presenter;
  draw_surface(bench::frame_input(true), canvas, record, talvio::view(s), presenter);
  for (auto _ : st) {
    clear_shaped_run_cache();
    canvas->shortened_labels().clear();
    s.installed_apps = apps;
    auto r = draw_surface(bench::frame_input(true), canvas, record, talvio::view(s), presenter);
    benchmark::DoNotOptimize(r.outcome);
  }
}
BENCHMARK(BM_AppsPageFirstFrame)
    ->Args({0, 2})
    ->Args({1, 2})
    ->Args({0, 20})
    ->Args({1, 20})
    ->Unit(benchmark::kMillisecond);

void BM_AppsPageHoverFrame(benchmark::State& st) {
  const EntryFolder folder(st.range(0) != 0, static_cast<int>(st.range(1)));
  auto s = apps_state();
  s.installed_apps = talvio::list_installed_apps_in({folder.path()});
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  bench::MemoryPresenter presenter;
  draw_surface(bench::frame_input(true), canvas, record, talvio::view(s), presenter);
  // The first two rows (the header's back button comes first).
  if (record.hit_regions.size() < 3) {
    st.SkipWithError("no rows");
    return;
  }
  const std::uint64_t rows[2] = {record.hit_regions[1].widget_index,
                                 record.hit_regions[2].widget_index};
  int i = 0;
  for (auto _ : st) {
    record.hovered = rows[i++ & 1];
    auto r = draw_surface(bench::frame_input(false), canvas, record, talvio::view(s), presenter);
    if (r.outcome != FrameOutcome::Partial) st.SkipWithError("expected a partial frame");
  }
}
BENCHMARK(BM_AppsPageHoverFrame)
    ->Args({0, 2})
    ->Args({1, 2})
    ->Args({0, 20})
    ->Args({1, 20})
    ->Unit(benchmark::kMillisecond);

}  // namespace
