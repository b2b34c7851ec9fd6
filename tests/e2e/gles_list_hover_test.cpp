// The real program drawing with OpenGL ES (Mesa's llvmpipe) under a private headless sway: the
// pointer runs over the rows of the scrolled home list, down to the row the list's bottom edge
// cuts, and back; what the screen shows then equals a frame drawn afresh in the same state
// (the same scroll position and hovered row). Hover frames repaint only what changed, so
// anything they leave behind shows as a difference. Where the list is comes from the same view
// and layout code the program draws with.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/state.h"
#include "draw/surface.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "laid_out_view.h"
#include "program_fixture.h"
#include "support/temp_env.h"
#include "theme/active.h"
#include "ui/view.h"

namespace {

using namespace std::chrono_literals;
using test_support::RgbaImage;

// A window short enough that the list's bottom edge cuts a row through its hover tint, and
// the list scrolls.
constexpr std::uint32_t kWidth = 1280, kHeight = 760;

std::string themes_dir() {
  return std::string(TALVIO_SOURCE_DIR) + "/themes";
}

// The home page's list at the output's size, in the default theme.
std::optional<fenra::Rect> home_list() {
  talvio::test::ScopedEnv themes("FENRA_THEMES_DIR", themes_dir());
  auto theme = fenra::load_theme("default");
  if (!theme.ok()) return std::nullopt;
  fenra::set_active_theme(std::move(theme.value()));
  fenra::set_dark(false);
  fenra::set_current_locale("en");
  talvio::State state;
  const fenra::FrameRecord record = e2e::laid_out(talvio::view(state), kWidth, kHeight);
  fenra::reset_active_theme_for_tests();
  if (record.scroll_regions.empty()) return std::nullopt;
  return record.scroll_regions.front().rect;
}

TEST(GlesListHover, HoverOverTheScrolledHomeListLeavesWhatAFreshFrameShows) {
  const auto list = home_list();
  ASSERT_TRUE(list);
  // The list starts between two pixel rows here, which is where a layer cleared on other
  // pixels than it is shown on used to leave a line behind.
  std::printf("home list at y = %.3f, %.3f high\n", list->y, list->height);

  e2e::Desktop desktop({.system_bus = false, .pointer = true, .width = kWidth, .height = kHeight});
  ASSERT_TRUE(desktop.start());
  ASSERT_TRUE(desktop.launch(
      {.env = {"FENRA_THEMES_DIR=" + themes_dir(), "SPDLOG_LEVEL=warn", "LIBGL_ALWAYS_SOFTWARE=1"},
       .software = false}));
  auto& pointer = desktop.pointer();
  const auto x = static_cast<std::uint32_t>(list->x + list->width / 2);
  // The lowest row shows only in part: the list's bottom edge cuts it.
  const auto bottom = static_cast<std::uint32_t>(list->y + list->height - 6);
  // A settled screenshot unlike `before`; none when nothing changed within the limit.
  auto changed_shot = [&](const RgbaImage& before) -> std::optional<RgbaImage> {
    const auto end = std::chrono::steady_clock::now() + e2e::kSettleLimit;
    while (std::chrono::steady_clock::now() < end) {
      auto img = desktop.settled_shot();
      if (img && img->pixels != before.pixels) return img;
    }
    return std::nullopt;
  };
  // A mapped GL window may still be on its way to its first frame: the wheel must find the
  // list drawn. (sway's empty desktop is a grey of 63.)
  bool drawn = false;
  for (auto end = std::chrono::steady_clock::now() + 30s;
       !drawn && std::chrono::steady_clock::now() < end;) {
    const auto img = desktop.shot();
    drawn = img && img->at(static_cast<int>(x), static_cast<int>(list->y + 20))[0] != 63;
  }
  ASSERT_TRUE(drawn) << "the window was never drawn";
  pointer.move_to(x, bottom);
  pointer.move_to(x + 2, bottom);
  // Up the list over a few rows and back down to the cut row, then to a row above it: the
  // cut row, hovered last, is repainted unhovered down to the list's edge.
  std::optional<RgbaImage> last;
  for (int step = 0; step <= 8; ++step) {
    const int k = step <= 4 ? step : 8 - step;
    pointer.move_to(x, bottom - static_cast<std::uint32_t>(k * 45));
    last = desktop.settled_shot();
    ASSERT_TRUE(last);
  }
  // Two rows up from the cut row: the tint moves, and the screen that shows it is the one
  // kept (a busy machine can leave the cut row's frame on screen for a while).
  pointer.move_to(x + 40, bottom - 100);
  const auto hovered = changed_shot(*last);
  ASSERT_TRUE(hovered) << "the hover did not move to the row two rows up";
  desktop.rig().screenshot(desktop.dir() + "/hovered.png");

  // The same state drawn afresh: a notch down and a notch back up to the top redraw the whole
  // list at the same scroll position, with the same row hovered (the pointer does not move).
  pointer.wheel(1);
  const auto down = changed_shot(*hovered);
  ASSERT_TRUE(down) << "the wheel did not scroll the list";
  pointer.wheel(-1);
  // Scrolling back and hovering the row under the pointer again may come as more than one
  // frame, which a loaded machine can leave on screen long enough to look settled: the screen
  // is compared until it shows what the hover frames left, or the limit passes.
  std::optional<RgbaImage> fresh;
  std::size_t differing = 0;
  int first_x = -1, first_y = -1;
  const auto end = std::chrono::steady_clock::now() + e2e::kSettleLimit;
  do {
    fresh = desktop.settled_shot();
    ASSERT_TRUE(fresh) << "the screen never settled after the wheel";
    ASSERT_EQ(hovered->width, fresh->width);
    ASSERT_EQ(hovered->height, fresh->height);
    differing = 0;
    for (int yy = 0; yy < fresh->height; ++yy)
      for (int xx = 0; xx < fresh->width; ++xx)
        for (int c = 0; c < 3; ++c)
          if (std::abs(int(hovered->at(xx, yy)[c]) - int(fresh->at(xx, yy)[c])) > 1) {
            if (differing++ == 0) {
              first_x = xx;
              first_y = yy;
            }
            break;
          }
  } while (differing != 0 && std::chrono::steady_clock::now() < end);
  desktop.rig().screenshot(desktop.dir() + "/fresh.png");
  EXPECT_EQ(differing, 0u) << "hover frames left pixels unlike a fresh frame, the first at "
                           << first_x << "," << first_y;
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

}  // namespace
