// The repository's default theme in the real window under a private headless sway: every home
// row shows its icon and its chevron in light and dark mode, the Wi-Fi page shows the signal
// icons of NetworkManager's access points, and a copy installed by `cmake --install` finds its
// installed theme through the data folder alone. What the window must show is drawn in this
// process by the same view code and software canvas with the same theme, and compared with the
// screenshot at each row's icon areas.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <variant>

#include "app/msg.h"
#include "ui/page_table.h"
#include "app/state.h"
#include "draw/surface.h"
#include "laid_out_view.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "program_fixture.h"
#include "support/nm_mock.h"
#include "support/tree_query.h"
#include "ui/home_page.h"
#include "ui/page_icon_names.h"
#include "ui/view.h"
#include "ui/wifi_rows.h"

namespace {

using namespace std::chrono_literals;
using fenra::Element;
using test_support::RgbaImage;
namespace fs = std::filesystem;

// A portrait output tall enough for the whole home list without scrolling; its shorter side,
// which the responsive sizes follow, is that of the usual 1280 x 800 output.
constexpr std::uint32_t kWidth = 800, kHeight = 2600;

using test_support::DiscardingPresenter;

// The repository's theme, active in this process as the program will load it.
void use_repository_theme(bool dark) {
  ::setenv("FENRA_THEMES_DIR", TALVIO_SOURCE_DIR "/themes", 1);
  auto theme = fenra::load_theme("default");
  ASSERT_TRUE(theme) << theme.error().display();
  fenra::set_active_theme(std::move(theme).value());
  fenra::set_dark(dark);
}

// The view of `state` drawn here, with the same software canvas the program draws with: where
// its rows are and the pixels it should put on screen.
struct Drawn {
  std::vector<std::pair<talvio::Msg, fenra::Rect>> taps;
  RgbaImage image;
  std::optional<fenra::Rect> rect_of(const talvio::Msg& m) const {
    for (const auto& [msg, rect] : taps)
      if (msg == m) return rect;
    return std::nullopt;
  }
};

Drawn draw(const talvio::State& state) {
  fenra::SurfaceFrameInput in;
  in.width = kWidth;
  in.height = kHeight;
  in.force_full = true;
  in.swap_red_blue = false;
  in.clear = fenra::active_palette().bg_page;  // as the program clears its window
  std::shared_ptr<fenra::Canvas> canvas;
  fenra::FrameRecord record;
  DiscardingPresenter presenter;
  fenra::draw_surface(in, canvas, record, talvio::view(state), presenter);
  Drawn out;
  for (const auto& r : record.hit_regions)
    if (const talvio::Msg* msg = talvio::from_message(fenra::outcome_message(r.interaction)))
      out.taps.emplace_back(*msg, r.rect);
  out.image.width = static_cast<int>(kWidth);
  out.image.height = static_cast<int>(kHeight);
  out.image.pixels.assign(presenter.bytes.begin(), presenter.bytes.end());
  return out;
}

// Pixels of `area` that stand out from the area's top-left pixel: the ink of what is drawn there.
int ink(const RgbaImage& img, fenra::Rect area) {
  const int x0 = static_cast<int>(area.x), y0 = static_cast<int>(area.y);
  const unsigned char* bg = img.at(x0, y0);
  int n = 0;
  for (int y = y0; y < y0 + static_cast<int>(area.height); ++y)
    for (int x = x0; x < x0 + static_cast<int>(area.width); ++x) {
      const unsigned char* p = img.at(x, y);
      n += std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 120;
    }
  return n;
}

// The shot shows in `area` what the view draws there (colour channels within a small margin).
bool same_area(const RgbaImage& shot, const RgbaImage& want, fenra::Rect area) {
  const int x0 = static_cast<int>(area.x), y0 = static_cast<int>(area.y);
  for (int y = y0; y < y0 + static_cast<int>(area.height); ++y)
    for (int x = x0; x < x0 + static_cast<int>(area.width); ++x)
      for (int c = 0; c < 3; ++c)
        if (std::abs(shot.at(x, y)[c] - want.at(x, y)[c]) > 8) return false;
  return true;
}

// A row's leading icon (left end, before the title) and trailing image (right end).
fenra::Rect leading_area(fenra::Rect row) {
  return {row.x, row.y, 60, row.height};
}
fenra::Rect trailing_area(fenra::Rect row) {
  return {row.x + row.width - 60, row.y, 60, row.height};
}

class DefaultThemeWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    fenra::set_current_locale("en");
    ASSERT_TRUE(desktop_.start());
  }

  void TearDown() override {
    if (desktop_.running()) {
      EXPECT_EQ(desktop_.stop(), 0) << program_.err();
    }
  }

  // Starts the program with the repository's theme (or `env` as given) and waits for its window.
  bool launch(const std::vector<std::string>& args, std::vector<std::string> env = {},
              const std::string& exe = TALVIO_EXE) {
    if (env.empty()) env.push_back("FENRA_THEMES_DIR=" TALVIO_SOURCE_DIR "/themes");
    e2e::Launch how{.env = env, .argv = {exe}};
    how.argv.insert(how.argv.end(), args.begin(), args.end());
    return desktop_.launch(how);
  }

  void stop() { EXPECT_EQ(desktop_.stop(), 0) << program_.err(); }

  std::optional<RgbaImage> shot() { return desktop_.shot(); }

  // Retries screenshots until `ok` holds for one (the window may still be settling); the last
  // shot's failures are reported by `ok` itself when `report` is set.
  template <class Check>
  bool eventually(Check ok, std::chrono::milliseconds limit = 60000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::optional<RgbaImage> last;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(250ms);
      auto img = shot();
      if (!img) continue;
      if (ok(*img, false)) return true;
      last = std::move(img);
    }
    if (last) ok(*last, true);
    return false;
  }

  // Every home row shows, at its left end, the page icon and, at its right end, the chevron,
  // as the view draws them with the active theme.
  bool home_rows_have_icons(const RgbaImage& img, bool report) {
    const talvio::State state;
    // The view gives each row both images...
    std::map<talvio::Page, const Element::ListItem*> items;
    const Element view = talvio::view(state);
    for (const auto* item : tree::all<Element::ListItem>(view))
      if (const talvio::Msg* msg = talvio::from_message(item->message))
        if (auto* nav = std::get_if<talvio::Msg::Navigate>(&msg->value)) items[nav->page] = item;
    // ...and the window shows, at each row's ends, what the view draws there.
    const auto want = draw(state);
    bool all = true;
    for (const auto& entry : talvio::HOME_ENTRIES) {
      const auto row = want.rect_of(talvio::Msg::Navigate{entry.page});
      const auto item = items.find(entry.page);
      if (!row || item == items.end()) {
        if (report) ADD_FAILURE() << entry.title_key << ": no row";
        all = false;
        continue;
      }
      const bool has_icon = item->second->leading_icon.has_value() &&
                            ink(want.image, leading_area(*row)) >= 20 &&
                            same_area(img, want.image, leading_area(*row));
      const bool has_chevron = item->second->trailing_icon.has_value() &&
                               ink(want.image, trailing_area(*row)) >= 10 &&
                               same_area(img, want.image, trailing_area(*row));
      if (report) {
        EXPECT_TRUE(has_icon) << entry.title_key << ": no " << entry.icon << " icon";
        EXPECT_TRUE(has_chevron) << entry.title_key << ": no chevron";
      }
      all = all && has_icon && has_chevron;
    }
    return all;
  }

  e2e::Desktop desktop_{{.width = kWidth, .height = kHeight}};
  test_support::Child& program_ = desktop_.program();
};

TEST_F(DefaultThemeWindow, EveryHomeRowShowsItsIconAndChevronInLightAndDarkMode) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    use_repository_theme(dark);
    ASSERT_TRUE(launch({dark ? "--dark" : "--light"})) << program_.err();
    EXPECT_TRUE(eventually(
        [&](const RgbaImage& img, bool report) { return home_rows_have_icons(img, report); }));
    stop();
  }
}

TEST_F(DefaultThemeWindow, WifiPageShowsTheSignalIconOfEachAccessPoint) {
  use_repository_theme(false);
  talvio::test::NmMock nm(desktop_.bus(), R"({"Connectivity": 4})");
  const auto device = nm.add_wifi_device("wlan0");
  nm.complete_scans(device);
  struct Ap {
    const char* ssid;
    std::uint8_t strength;
  };
  // Strongest first, the order the page lists them in; one of each signal level.
  const Ap aps[] = {{"Harbour", 90}, {"Library", 50}, {"Attic", 20}, {"Cellar", 0}};
  talvio::State state;
  state.page = talvio::Page::Wifi;
  state.wifi_enabled = true;
  state.connectivity = 4;
  for (const auto& ap : aps) {
    talvio::test::NmMock::AccessPoint p;
    p.name = ap.ssid;
    p.ssid = talvio::test::NmMock::bytes(ap.ssid);
    p.strength = ap.strength;
    nm.add_access_point(device, p);
    talvio::WifiNetwork net;
    net.ssid = ap.ssid;
    net.strength = ap.strength;
    state.networks.push_back(net);
    // The row builder gives each level its icon from the theme.
    const auto row = talvio::wifi_network_row(state, net);
    const auto* item = tree::first<Element::ListItem>(row);
    ASSERT_TRUE(item && item->leading_icon) << ap.ssid << ": the theme gives no signal icon";
  }
  const auto want = draw(state);
  ASSERT_TRUE(launch({"--light", "--screen", "wifi"})) << program_.err();
  EXPECT_TRUE(eventually([&](const RgbaImage& img, bool report) {
    bool all = true;
    for (const auto& ap : aps) {
      const auto row = want.rect_of(talvio::Msg::SelectNetwork{ap.ssid});
      if (!row) {
        if (report) ADD_FAILURE() << ap.ssid << ": no row";
        all = false;
        continue;
      }
      const bool shown = ink(want.image, leading_area(*row)) >= 8 &&
                         same_area(img, want.image, leading_area(*row));
      if (report) {
        EXPECT_TRUE(shown) << ap.ssid << " (" << int(ap.strength) << "%)";
      }
      all = all && shown;
    }
    return all;
  }));
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(DefaultThemeWindow, InstalledProgramFindsTheInstalledThemeThroughTheDataFolder) {
  // Otherwise the program could find a theme there and the check below would prove nothing.
  ASSERT_FALSE(fs::exists("/usr/share/fenra/themes/default/theme.json"));
  const auto prefix = fs::path(desktop_.dir()) / "prefix";
  auto install = test_support::spawn(
      {TALVIO_CMAKE, "--install", TALVIO_BINARY_DIR, "--prefix", prefix.string()}, {},
      desktop_.dir(), "install");
  ASSERT_EQ(install.wait(60000ms), 0) << install.out() << install.err();

  const auto share = prefix / "share";
  EXPECT_TRUE(fs::is_regular_file(prefix / "bin/talvio-settings"));
  const auto theme = share / "fenra/themes/default";
  EXPECT_TRUE(fs::is_regular_file(theme / "theme.json"));
  for (const auto name : talvio::ICON_NAMES)
    EXPECT_TRUE(fs::is_regular_file(theme / "icons/catalogue/line" / (std::string(name) + ".svg")))
        << name;
  for (const char* picture : {"logo.svg", "light/wallpaper.svg", "dark/wallpaper.svg"})
    EXPECT_TRUE(fs::is_regular_file(theme / "branding" / picture)) << picture;
  EXPECT_TRUE(fs::is_regular_file(share / "icons/hicolor/scalable/apps/talvio-settings.svg"));
  const auto entry = read_file(share / "applications/talvio-settings.desktop");
  for (const char* line :
       {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Talvio Settings\n",
        "\nExec=talvio-settings\n", "\nIcon=talvio-settings\n", "\nCategories=Settings;\n"})
    EXPECT_NE(entry.find(line), std::string::npos) << line;

  // FENRA_THEMES_DIR unset; the installed share folder as the user's data folder.
  use_repository_theme(false);
  ASSERT_TRUE(launch({"--light"}, {"XDG_DATA_HOME=" + share.string()},
                     (prefix / "bin/talvio-settings").string()))
      << program_.err();
  EXPECT_TRUE(eventually(
      [&](const RgbaImage& img, bool report) { return home_rows_have_icons(img, report); }));
  stop();
  EXPECT_EQ(program_.err().find("not found"), std::string::npos) << program_.err();
}

}  // namespace
