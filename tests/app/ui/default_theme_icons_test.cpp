// The repository's default theme draws every icon the application and the toolkit ask for, in
// one tintable style, and its Wi-Fi signal levels size to the row's 24 px.
#include <fenra/icons.h>
#include <fenra/theme.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "app/state.h"
#include "app/device_status.h"
#include "ui/page_icon_names.h"
#include "ui/page_icons.h"

namespace talvio::test {
namespace {

namespace fs = std::filesystem;

// TALVIO_SOURCE_DIR roots the path in the source tree, so every check reads the theme's SVG files
// there.
const fs::path kThemeFolder = fs::path(TALVIO_SOURCE_DIR) / "themes/default";

class DefaultThemeIcons : public testing::Test {
 protected:
  // Each test makes the default theme active first, so icon_path and load_icon look up names
  // against this folder.
  void SetUp() override {
    fenra::Theme t;
    t.id = "default";
    t.name = t.id;
    t.folder = kThemeFolder;
    fenra::set_active_theme(t);
  }
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t opaque_pixels(const fenra::IconBitmap& icon) {
  std::size_t n = 0;
  // Pixels are four bytes each and index 3 is the first alpha byte, so the loop counts pixels with
  // any alpha above zero.
  for (std::size_t i = 3; i < icon.pixels->size(); i += 4) n += (*icon.pixels)[i] > 0;
  return n;
}

TEST_F(DefaultThemeIcons, EveryLookedUpNameIsDrawnAndVisibleAt24And48Pixels) {
  for (const auto name : ICON_NAMES) {
    SCOPED_TRACE(std::string(name));
    const auto path = fenra::icon_path(name);
    ASSERT_TRUE(path) << "missing from the default theme";
    for (const std::uint32_t px : {24u, 48u}) {
      const auto icon = fenra::load_icon(name, px);
      ASSERT_TRUE(icon) << "does not rasterise at " << px;
      // The longer side must equal the requested size; the shorter side of a non-square drawing
      // may be less.
      EXPECT_EQ(std::max(icon->width, icon->height), px);
      // At least a stroke's worth of ink: a few pixels would be a speck, not an icon.
      EXPECT_GE(opaque_pixels(*icon), std::size_t{px} / 2) << "empty at " << px;
    }
  }
}

TEST_F(DefaultThemeIcons, EveryIconIsOneColourOnTheSharedPen) {
  // Captures the value of every fill and stroke attribute, so each value can be checked against
  // "#000" or "none".
  const std::regex colour(R"((fill|stroke)="([^"]*)\")");
  for (const auto name : ICON_NAMES) {
    SCOPED_TRACE(std::string(name));
    const auto path = fenra::icon_path(name);
    ASSERT_TRUE(path);
    const auto svg = read_file(*path);
    // One colour (the toolkit's tint replaces it), no pictures, text or gradients inside.
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), colour);
         it != std::sregex_iterator(); ++it) {
      const auto value = (*it)[2].str();
      EXPECT_TRUE(value == "#000" || value == "none") << value;
    }
    for (const char* banned : {"<image", "<text", "Gradient", "opacity", "style="})
      EXPECT_EQ(svg.find(banned), std::string::npos) << banned;
    // All three stroke attributes must appear in each file, giving every icon the same 2-unit
    // rounded pen.
    EXPECT_NE(svg.find(R"(stroke-width="2")"), std::string::npos);
    EXPECT_NE(svg.find(R"(stroke-linecap="round")"), std::string::npos);
    EXPECT_NE(svg.find(R"(stroke-linejoin="round")"), std::string::npos);
  }
}

TEST_F(DefaultThemeIcons, TheThemeHoldsNoIconThatNothingLooksUp) {
  const std::set<std::string> named(ICON_NAMES.begin(), ICON_NAMES.end());
  const auto root = kThemeFolder / "icons/catalogue";
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    auto rel = fs::relative(e.path(), root);
    // Paths under the catalogue start with a style folder. Removing that folder and the extension
    // leaves the name as ICON_NAMES spells it; for example, line/a/b.svg becomes a/b.
    rel = rel.lexically_relative(*rel.begin());  // drop filled/ or line/
    rel.replace_extension();
    EXPECT_TRUE(named.count(rel.generic_string())) << e.path();
  }
}

TEST_F(DefaultThemeIcons, SignalLevelsSizeToTheRowWithTheFullLevelAt24) {
  std::array<std::pair<float, float>, 4> drawn;
  for (std::size_t k = 0; k < 4; ++k) {
    const auto s = icon_svg_size(icon::kWifiLevels[k]);
    ASSERT_TRUE(s) << icon::kWifiLevels[k];
    drawn[k] = *s;
  }
  // The drawn sizes of the four levels go into wifi_icon_sizes_from, which must give 9, 12, 18 and
  // 24 px, so the full level fills the row's 24.
  const auto sizes = wifi_icon_sizes_from(drawn);
  ASSERT_TRUE(sizes);
  EXPECT_EQ(*sizes, (WifiIconSizes{9, 12, 18, 24}));
  // Each level, loaded at its size, keeps the drawing's scale: one user unit, one pixel.
  for (std::size_t k = 0; k < 4; ++k) {
    const auto icon = fenra::load_icon(icon::kWifiLevels[k], (*sizes)[k]);
    ASSERT_TRUE(icon);
    // Loaded at its computed size, each level's width and height equal the SVG's drawn size,
    // truncated to whole pixels.
    EXPECT_EQ(icon->width, static_cast<std::uint32_t>(drawn[k].first));
    EXPECT_EQ(icon->height, static_cast<std::uint32_t>(drawn[k].second));
  }
}

TEST_F(DefaultThemeIcons, WallpaperPageFindsTheWallpaperOfTheModeInForce) {
  for (const bool dark : {false, true}) {
    // The dark setting is set before find_theme_wallpaper on each pass, and it is set back to
    // light afterwards so that tests that follow start in light mode.
    fenra::set_dark(dark);
    State state;
    find_theme_wallpaper(state);
    const auto want = kThemeFolder / "branding" / (dark ? "dark" : "light") / "wallpaper.svg";
    EXPECT_EQ(state.wallpaper_path, want.string()) << (dark ? "dark" : "light");
    // Drawn for a 16:9 screen.
    const auto svg = read_file(want);
    EXPECT_NE(svg.find(R"(viewBox="0 0 1920 1080")"), std::string::npos);
  }
  fenra::set_dark(false);
  EXPECT_TRUE(fs::is_regular_file(kThemeFolder / "branding/logo.svg"));
}

}  // namespace
}  // namespace talvio::test
