// Cost of rebuilding the page trees the view makes on every frame.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/state.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "ui/view.h"

namespace {

// With icons the fixture theme's folder is set; otherwise the theme is named "bare" and no folder
// is set.
void use_icon_theme(bool with_icons) {
  fenra::Theme t;
  t.id = with_icons ? "pages-icons" : "bare";
  t.name = t.id;
  if (with_icons) {
    t.folder = std::filesystem::path(__FILE__).parent_path().parent_path() /
               "tests/fixtures/themes/pages-icons";
  }
  fenra::set_active_theme(t);
}

void BM_HomeView(benchmark::State& st) {
  // The argument picks the theme: 0 for the bare one, 1 for the fixture icons, as registered
  // below.
  use_icon_theme(st.range(0) != 0);
  fenra::set_current_locale("en");
  talvio::State s;
  s.wifi_enabled = true;
  s.connected_ssid = "Home";
  s.battery_percent = 80;
  for (auto _ : st) benchmark::DoNotOptimize(talvio::view(s));
}
BENCHMARK(BM_HomeView)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_HomeViewWithSearch(benchmark::State& st) {
  use_icon_theme(true);
  // Russian texts with an upper-case Cyrillic query, so the home tree is built for a non-ASCII
  // search.
  fenra::set_current_locale("ru");
  talvio::State s;
  s.search = "ЭКРАН";
  for (auto _ : st) benchmark::DoNotOptimize(talvio::view(s));
}
BENCHMARK(BM_HomeViewWithSearch)->Unit(benchmark::kMicrosecond);

void BM_WifiViewThirtyNetworks(benchmark::State& st) {
  use_icon_theme(true);
  fenra::set_current_locale("en");
  talvio::State s;
  s.page = talvio::Page::Wifi;
  s.wifi_enabled = true;
  // For i from 0 to 29, only the first network gets true as its second field, and the last field
  // runs 0, 3, …, 87, within a byte.
  for (int i = 0; i < 30; ++i) {
    s.networks.push_back(talvio::WifiNetwork{"net" + std::to_string(i), i == 0, i % 2 == 0,
                                             i % 3 == 0, static_cast<std::uint8_t>(i * 3)});
  }
  // This matches the sixth network's name.
  s.selected_ssid = "net5";
  for (auto _ : st) benchmark::DoNotOptimize(talvio::view(s));
}
BENCHMARK(BM_WifiViewThirtyNetworks)->Unit(benchmark::kMicrosecond);

}  // namespace
