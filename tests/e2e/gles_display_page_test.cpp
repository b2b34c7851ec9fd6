// The real program drawing with OpenGL ES (Mesa's llvmpipe) under a private headless sway, with
// the repository's default theme: the display page's brightness slider shows the theme's fill
// gradient, its colour running from the lake colour towards its softer tint. Where the slider
// is comes from the same view and layout code the program draws with.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/msg.h"
#include "draw/surface.h"
#include "laid_out_view.h"
#include "fenra/theme.h"
#include "program_fixture.h"
#include "support/temp_env.h"
#include "theme/active.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kWidth = 1280, kHeight = 800;

using test_support::DiscardingPresenter;

TEST(GlesDisplayPage, BrightnessSliderFillShowsTheThemeGradient) {
  talvio::test::ScopedEnv themes("FENRA_THEMES_DIR", std::string(TALVIO_SOURCE_DIR) + "/themes");
  {
    auto theme = fenra::load_theme("default");
    ASSERT_TRUE(theme.ok());
    fenra::set_active_theme(std::move(theme.value()));
    fenra::set_dark(false);
  }
  const auto sliders = e2e::display_page_sliders(kWidth, kHeight);
  fenra::reset_active_theme_for_tests();
  ASSERT_FALSE(sliders.empty());
  const fenra::Rect slider = sliders.front();  // brightness comes first

  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  auto& rig = desktop.rig();
  // Not in software: the program draws with OpenGL ES.
  ASSERT_TRUE(
      desktop.launch({.args = {"--screen", "display"},
                      .env = {"FENRA_THEMES_DIR=" + std::string(TALVIO_SOURCE_DIR) + "/themes",
                              "SPDLOG_LEVEL=warn"},
                      .software = false}));

  const int y = static_cast<int>(slider.y + slider.height / 2);
  // The fill runs from the track's left end to the thumb (the brightness stands at half when
  // the machine has no backlight); probe its first third, clear of the thumb.
  std::vector<int> reds;
  bool shown = false;
  for (int attempt = 0; attempt < 20 && !shown; ++attempt) {
    const std::string png = rig.dir() + "/display" + std::to_string(attempt) + ".png";
    ASSERT_TRUE(rig.screenshot_drawn(png, static_cast<int>(slider.x + 40), y));
    const auto img = test_support::read_png(png);
    ASSERT_TRUE(img);
    reds.clear();
    for (float f : {0.06f, 0.12f, 0.18f, 0.24f, 0.30f})
      reds.push_back(img->at(static_cast<int>(slider.x + slider.width * f), y)[0]);
    // The lake colour's red is 0x2A; it rises towards the tint's 0x7F.
    shown = std::abs(reds.front() - 0x2A) <= 16;
    if (!shown) std::this_thread::sleep_for(250ms);
  }
  ASSERT_TRUE(shown) << "no lake-coloured fill at the slider's left end; red " << reds.front();
  for (std::size_t i = 1; i < reds.size(); ++i)
    EXPECT_GT(reds[i], reds[i - 1]) << "the fill's colour does not change along it at probe " << i;
  EXPECT_GT(reds.back() - reds.front(), 12) << "the fill keeps one colour";

  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

}  // namespace
