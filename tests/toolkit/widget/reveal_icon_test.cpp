// The reveal toggle of a password field: the theme's eye icon at the field's right end, a
// different one once the text is shown, and none on a field without the toggle.
#include <gtest/gtest.h>

#include "draw/software.h"
#include "fenra/theme.h"
#include "support/temp_env.h"
#include "theme/active.h"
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

  // The pixels of the last 38 px of a 300 x 48 field, drawn on white.
  std::vector<std::uint8_t> toggle_area(bool toggle, bool revealed) {
    Element::TextField f;
    f.text = "";
    if (toggle) f.reveal_message = Message::of(1);
    f.revealed = revealed;
    f.password = !revealed;
    SoftwareCanvas c(300, 48);
    c.clear(Color{1, 1, 1, 1});
    draw_widget(Element(f), c, Rect{0, 0, 300, 48}, WidgetFlags{});
    std::vector<std::uint8_t> out;
    for (std::uint32_t y = 8; y < 40; ++y)
      for (std::uint32_t x = 300 - 34; x < 300 - 4; ++x)
        for (int k = 0; k < 3; ++k) out.push_back(c.pixels()[(y * 300 + x) * 4 + k]);
    return out;
  }

  static int ink(const std::vector<std::uint8_t>& px) {
    int n = 0;
    for (auto v : px) n += v < 160;
    return n;
  }
};

TEST_F(RevealIcon, EyeShowsAtTheRightEndAndChangesWhenRevealed) {
  const auto hidden = toggle_area(true, false), shown = toggle_area(true, true);
  EXPECT_GT(ink(hidden), 20);
  EXPECT_GT(ink(shown), 20);
  EXPECT_NE(hidden, shown);
  EXPECT_LT(ink(toggle_area(false, false)), ink(hidden) / 4) << "an icon without a toggle";
}

}  // namespace
}  // namespace fenra
