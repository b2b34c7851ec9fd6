// The reveal toggle of a password field: the theme's open eye at the field's right end while the
// text is hidden, its crossed-out eye once the text is shown, and no icon on a field without the
// toggle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "software_render/software_canvas.h"
#include "fenra/icon_names.h"
#include "fenra/icons.h"
#include "fenra/theme.h"
#include "support/temp_env.h"
#include "theme/active.h"
#include "widget/colors.h"
#include "widget/draw_widget.h"

namespace fenra {
namespace {

class RevealIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_active_theme_for_tests();
    talvio::test::ScopedEnv dir("FENRA_THEMES_DIR", std::string(TALVIO_SOURCE_DIR) + "/themes");
    auto theme = load_theme("default");
    ASSERT_TRUE(theme.ok());
    set_active_theme(std::move(theme.value()));
  }
  void TearDown() override { reset_active_theme_for_tests(); }

  static constexpr std::uint32_t kWidth = 300, kHeight = 48;

  // A 300 x 48 field with empty text, drawn on white; when `icon` is given, that icon is drawn
  // over it with its ink's top left corner at `at`.
  static std::vector<std::uint8_t> field(bool toggle, bool revealed,
                                         const std::optional<IconBitmap>& icon = std::nullopt,
                                         std::pair<int, int> at = {}) {
    Element::TextField f;
    f.text = "";
    if (toggle) f.reveal_message = Message::of(1);
    f.revealed = revealed;
    f.password = !revealed;
    SoftwareCanvas c(kWidth, kHeight);
    c.clear(Color{1, 1, 1, 1});
    draw_widget(Element(f), c, Rect{0, 0, kWidth, kHeight}, WidgetFlags{});
    if (icon) {
      const auto [ix, iy] = ink_corner(*icon->pixels, icon->width, icon->height, 3);
      c.draw_image_data(*icon->pixels, icon->width, icon->height,
                        Rect{static_cast<float>(at.first - ix), static_cast<float>(at.second - iy),
                             static_cast<float>(icon->width), static_cast<float>(icon->height)},
                        1.0f);
    }
    return {c.pixels().begin(), c.pixels().end()};
  }

  // The top left corner of the box of pixels whose channel `channel` is set in `pixels` (RGBA,
  // `w` wide); (-1, -1) when there is none.
  static std::pair<int, int> ink_corner(const std::vector<std::uint8_t>& pixels, std::uint32_t w,
                                        std::uint32_t h, int channel) {
    int x0 = -1, y0 = -1;
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        if (pixels[(y * w + x) * 4 + channel] != 0) {
          if (x0 < 0 || static_cast<int>(x) < x0) x0 = static_cast<int>(x);
          if (y0 < 0) y0 = static_cast<int>(y);
        }
    return {x0, y0};
  }

  // Where `drawn` differs from `base`: the box's left, top, right and bottom (inclusive).
  static std::array<int, 4> changed_box(const std::vector<std::uint8_t>& drawn,
                                        const std::vector<std::uint8_t>& base) {
    std::array<int, 4> box = {-1, -1, -1, -1};
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x)
        for (int k = 0; k < 4; ++k)
          if (drawn[(y * kWidth + x) * 4 + k] != base[(y * kWidth + x) * 4 + k]) {
            const int xi = static_cast<int>(x), yi = static_cast<int>(y);
            if (box[0] < 0 || xi < box[0]) box[0] = xi;
            if (box[1] < 0) box[1] = yi;
            box[2] = std::max(box[2], xi);
            box[3] = yi;
          }
    return box;
  }

  // Whether `drawn` is the plain field with exactly the theme's icon `name` on it, placed where
  // `drawn` has its ink.
  static bool shows_icon(const std::vector<std::uint8_t>& drawn, std::string_view name,
                         bool revealed) {
    const auto icon = load_tinted_icon(name, 20, text_secondary_color());
    if (!icon || !icon->pixels) return false;
    const auto box = changed_box(drawn, field(false, revealed));
    // The faintest edge of the icon may leave the field's pixels as they were: try the places
    // next to the changed box's corner too.
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (field(false, revealed, icon, {box[0] + dx, box[1] + dy}) == drawn) return true;
    return false;
  }

  // Dark pixels in the field's last 38 px.
  static int ink_at_the_right_end(const std::vector<std::uint8_t>& px) {
    int n = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = kWidth - 38; x < kWidth; ++x)
        for (int k = 0; k < 3; ++k) n += px[(y * kWidth + x) * 4 + k] < 160;
    return n;
  }
};

TEST_F(RevealIcon, EyeShowsAtTheRightEndAndChangesWhenRevealed) {
  const auto hidden = field(true, false), shown = field(true, true);
  // The toggle draws in the field's last 38 px and nowhere else.
  for (const auto& [drawn, revealed] : {std::pair{hidden, false}, std::pair{shown, true}}) {
    const auto box = changed_box(drawn, field(false, revealed));
    ASSERT_GE(box[0], 0) << "no icon drawn";
    EXPECT_GE(box[0], static_cast<int>(kWidth) - 38);
    EXPECT_LT(box[2], static_cast<int>(kWidth));
  }
  // The open eye while the text is hidden, the crossed one once it is shown.
  EXPECT_TRUE(shows_icon(hidden, icon_names::kRevealVisible, false));
  EXPECT_FALSE(shows_icon(hidden, icon_names::kRevealInvisible, false));
  EXPECT_TRUE(shows_icon(shown, icon_names::kRevealInvisible, true));
  EXPECT_FALSE(shows_icon(shown, icon_names::kRevealVisible, true));
  EXPECT_LT(ink_at_the_right_end(field(false, false)), ink_at_the_right_end(hidden) / 4)
      << "an icon without a toggle";
}

}  // namespace
}  // namespace fenra
