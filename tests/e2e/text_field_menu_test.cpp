// The real program under a private headless sway whose output runs at scale 3: a right click on
// the home page's search field opens its context menu drawn three times as large as at scale 1,
// each label inside its own row and nothing of it above the menu, and a click on a drawn row
// runs that row's entry. Where the field is comes from the same view and layout code the
// program draws with; where the menu's rows are is read from the screenshot.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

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
using test_support::Child;
using test_support::RgbaImage;

// Buffer pixels of the output, and its scale: the window is 640 x 400 logical pixels.
constexpr std::uint32_t kWidth = 1920, kHeight = 1200;
constexpr int kScale = 3;
// The menu as the toolkit opens it at this scale, and the margin it keeps from the edges.
constexpr int kMenuWidth = 180 * kScale, kMenuHeight = 176 * kScale, kMargin = 4 * kScale;

std::string themes_dir() {
  return std::string(TALVIO_SOURCE_DIR) + "/themes";
}

// The home page's search field at the window's size and scale, in buffer pixels.
std::optional<fenra::Rect> search_field() {
  talvio::test::ScopedEnv themes("FENRA_THEMES_DIR", themes_dir());
  auto theme = fenra::load_theme("default");
  if (!theme.ok()) return std::nullopt;
  fenra::set_active_theme(std::move(theme.value()));
  fenra::set_dark(false);
  fenra::set_current_locale("en");
  talvio::State state;
  const fenra::FrameRecord record =
      e2e::laid_out(talvio::view(state), kWidth / kScale, kHeight / kScale, kScale);
  fenra::reset_active_theme_for_tests();
  for (const auto& r : record.hit_regions)
    if (std::holds_alternative<fenra::Interaction::TextEdit>(r.interaction.kind)) return r.rect;
  return std::nullopt;
}

// Label ink: in the default theme only the labels are this dark inside the menu (its fill,
// highlight, border and separators are all light).
bool ink(const RgbaImage& img, int x, int y) {
  const unsigned char* p = img.at(x, y);
  return p[0] + p[1] + p[2] < 3 * 150;
}

struct Band {
  int top, bottom, left, right;  // inclusive
};

// The runs of rows of the box that hold ink, top to bottom, with their horizontal extent.
std::vector<Band> ink_bands(const RgbaImage& img, int x0, int y0, int w, int h) {
  std::vector<Band> out;
  bool open = false;
  for (int y = y0; y < y0 + h; ++y) {
    int left = -1, right = -1;
    for (int x = x0; x < x0 + w; ++x)
      if (ink(img, x, y)) {
        if (left < 0) left = x;
        right = x;
      }
    if (left < 0) {
      open = false;
      continue;
    }
    if (!open) out.push_back({y, y, left, right});
    open = true;
    auto& b = out.back();
    b.bottom = y;
    b.left = std::min(b.left, left);
    b.right = std::max(b.right, right);
  }
  return out;
}

class TextFieldMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    field_ = search_field();
    ASSERT_TRUE(field_);
    ASSERT_TRUE(desktop_.start());
    rig_ = &desktop_.rig();
    rig_->swaymsg({"output", "HEADLESS-1", "scale", std::to_string(kScale)});
    ASSERT_TRUE(desktop_.launch({.env = {"FENRA_THEMES_DIR=" + themes_dir()}}));
    ASSERT_TRUE(desktop_.settled_shot()) << desktop_.program().err();
  }

  void TearDown() override {
    if (desktop_.running()) {
      EXPECT_EQ(desktop_.stop(), 0) << desktop_.program().err();
    }
  }

  std::optional<std::string> paste() { return desktop_.paste(); }

  bool paste_becomes(const std::string& want) {
    const auto end = std::chrono::steady_clock::now() + 10000ms;
    do {
      if (paste() == want) return true;
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  // A settled screenshot unlike `before`; none when nothing changed.
  std::optional<RgbaImage> changed_shot(const RgbaImage& before) {
    const auto end = std::chrono::steady_clock::now() + 10000ms;
    while (std::chrono::steady_clock::now() < end) {
      auto img = desktop_.settled_shot();
      if (img && img->pixels != before.pixels) return img;
    }
    return std::nullopt;
  }

  e2e::Desktop desktop_{
      {.system_bus = false, .pointer = true, .keyboard = true, .width = kWidth, .height = kHeight}};
  test_support::SwayRig* rig_ = nullptr;
  std::optional<fenra::Rect> field_;
};

TEST_F(TextFieldMenu, AtScaleThreeLabelsSitInTheirRowsAndAClickRunsTheRowDrawnThere) {
  auto& pointer = desktop_.pointer();
  auto& keyboard = desktop_.keyboard();
  // Into the field, a word typed and all of it selected.
  const auto px = static_cast<std::uint32_t>(field_->x + field_->width / 3);
  const auto py = static_cast<std::uint32_t>(field_->y + field_->height / 2);
  pointer.move_to(px, py);
  pointer.click();
  for (auto key : {KEY_B, KEY_L, KEY_U, KEY_E}) keyboard.tap(key);
  keyboard.ctrl_tap(KEY_A);
  // The pointer rests in an empty corner for the screenshots: the drawn cursor then stays
  // out of the menu, and nothing is hovered.
  const std::uint32_t rest_x = 20, rest_y = kHeight - 20;
  pointer.move_to(rest_x, rest_y);
  const auto before = desktop_.settled_shot();
  ASSERT_TRUE(before);

  pointer.move_to(px, py);
  pointer.right_click();
  pointer.move_to(rest_x, rest_y);
  const auto menu = changed_shot(*before);
  ASSERT_TRUE(menu) << "no menu appeared";
  rig_->screenshot(rig_->dir() + "/menu-at-scale-3.png");

  // The menu opens where the press was, kept inside the window.
  const int mx =
      std::clamp(static_cast<int>(px), kMargin, static_cast<int>(kWidth) - kMenuWidth - kMargin);
  const int my =
      std::clamp(static_cast<int>(py), kMargin, static_cast<int>(kHeight) - kMenuHeight - kMargin);
  // Nothing outside the menu changed: no label is drawn above or beside it. (The border's
  // anti-aliasing reaches a few pixels out.)
  std::size_t outside = 0;
  for (int y = 0; y < menu->height; ++y)
    for (int x = 0; x < menu->width; ++x) {
      const bool near_box =
          x >= mx - 4 && x < mx + kMenuWidth + 4 && y >= my - 4 && y < my + kMenuHeight + 4;
      if (!near_box && !std::equal(menu->at(x, y), menu->at(x, y) + 3, before->at(x, y))) ++outside;
    }
  EXPECT_EQ(outside, 0u) << "pixels changed outside the menu";

  // Inside it, four runs of label ink, each within its own row of 132 pixels and clear of the
  // separators (3 pixels wide at the rows' tops) and of the box's edges.
  const int rh = kMenuHeight / 4;
  const auto bands = ink_bands(*menu, mx, my, kMenuWidth, kMenuHeight);
  ASSERT_EQ(bands.size(), 4u) << "the labels do not form four separate runs";
  for (int i = 0; i < 4; ++i) {
    const int top = my + rh * i;
    EXPECT_GT(bands[i].top, top + kScale) << "label " << i << " crosses its row's top";
    EXPECT_LT(bands[i].bottom, top + rh - 1) << "label " << i << " crosses its row's bottom";
    EXPECT_GE(bands[i].left, mx + 8 * kScale) << "label " << i;
    EXPECT_LT(bands[i].right, mx + kMenuWidth - 4 * kScale) << "label " << i;
    // Drawn at 14 logical pixels, three buffer pixels each: a capital is some 30 pixels high.
    EXPECT_GT(bands[i].bottom - bands[i].top, 20) << "label " << i << " is not drawn at scale 3";
  }

  // A click on the second label runs cut: the word leaves the field for the clipboard.
  const Band& cut = bands[1];
  pointer.move_to(static_cast<std::uint32_t>((cut.left + cut.right) / 2),
                  static_cast<std::uint32_t>((cut.top + cut.bottom) / 2));
  pointer.click();
  EXPECT_TRUE(paste_becomes("blue")) << "the clipboard holds " << paste().value_or("nothing");
  // The field is empty: what is typed now is all it holds (after a copy it would follow the
  // word).
  keyboard.tap(KEY_END);
  keyboard.tap(KEY_X);
  keyboard.ctrl_tap(KEY_A);
  keyboard.ctrl_tap(KEY_C);
  EXPECT_TRUE(paste_becomes("x")) << "the field holds " << paste().value_or("nothing");
}

}  // namespace
