// The real program under a private headless sway in a phone-wide window: Hindi typed into the
// home page's search field, more than the field shows, leaves the caret where the drawn text
// ends. Where the field is comes from the same view and layout code the program draws with;
// the caret is what a screenshot of the focused field shows beyond one taken after a click
// elsewhere took the focus away (the text stays where it was), and the text's end is the last
// ink of that one.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <variant>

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

constexpr std::uint32_t kWidth = 412, kHeight = 800;

// About two and a half times what the field shows, ending in a word whose last letter's ink
// reaches its advance.
const std::string kHindi =
    "हिन्दी में खोज करने के लिए यहाँ लिखें और परिणाम नीचे दिखाई देंगे जैसे ध्वनि प्रदर्शन "
    "नेटवर्क ब्लूटूथ बैटरी भाषा समय तारीख क्षेत्र स्क्रीन चमक गोपनीयता";

std::string themes_dir() {
  return std::string(TALVIO_SOURCE_DIR) + "/themes";
}

// The home page's search field at the window's size.
std::optional<fenra::Rect> search_field() {
  talvio::test::ScopedEnv themes("FENRA_THEMES_DIR", themes_dir());
  auto theme = fenra::load_theme("default");
  if (!theme.ok()) return std::nullopt;
  fenra::set_active_theme(std::move(theme.value()));
  fenra::set_dark(false);
  fenra::set_current_locale("en");
  talvio::State state;
  const fenra::FrameRecord record = e2e::laid_out(talvio::view(state), kWidth, kHeight);
  fenra::reset_active_theme_for_tests();
  for (const auto& r : record.hit_regions)
    if (std::holds_alternative<fenra::Interaction::TextEdit>(r.interaction.kind)) return r.rect;
  return std::nullopt;
}

int difference(const unsigned char* a, const unsigned char* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

class ShapedSearchField : public ::testing::Test {
 protected:
  void SetUp() override {
    field_ = search_field();
    ASSERT_TRUE(field_);
    ASSERT_TRUE(desktop_.start());
    rig_ = &desktop_.rig();
    ASSERT_TRUE(desktop_.launch({.env = {"FENRA_THEMES_DIR=" + themes_dir()}}));
    ASSERT_TRUE(desktop_.settled_shot()) << desktop_.program().err();
  }

  void TearDown() override {
    if (desktop_.running()) {
      EXPECT_EQ(desktop_.stop(), 0) << desktop_.program().err();
    }
  }

  int wtype(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"wtype"};
    argv.insert(argv.end(), args.begin(), args.end());
    // wtype holds each key down across a round trip to the compositor, which on a busy machine
    // can outlast sway's repeat delay: the window would rightly repeat the key. Nothing here is
    // about repeating.
    rig_->swaymsg({"input", "type:keyboard", "repeat_delay", "60000"});
    auto env = rig_->client_env();
    env.push_back("LC_ALL=C.UTF-8");
    Child c = test_support::spawn(argv, env, rig_->dir(), "wtype" + std::to_string(typed_++));
    return c.wait(60000ms);
  }

  std::optional<std::string> paste() { return desktop_.paste(); }

  // Copies the focused field's text until it is `want` (the program may still be working
  // through the keys).
  bool field_holds(const std::string& want) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    do {
      desktop_.keyboard().ctrl_tap(KEY_A);
      desktop_.keyboard().ctrl_tap(KEY_C);
      if (paste() == want) return true;
      std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  // A settled screenshot whose field area differs from `other`; none after 10 s.
  std::optional<RgbaImage> field_changed_from(const RgbaImage& other) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    do {
      auto shot = desktop_.settled_shot();
      if (shot && differs_in_field(*shot, other)) return shot;
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
  }

  // The text area inside the field's pill, clear of its outline.
  int left() const { return static_cast<int>(field_->x) + 12; }
  int right() const { return static_cast<int>(field_->x + field_->width) - 12; }
  int top() const { return static_cast<int>(field_->y) + 10; }
  int bottom() const { return static_cast<int>(field_->y + field_->height) - 10; }

  bool differs_in_field(const RgbaImage& a, const RgbaImage& b) const {
    for (int y = top(); y < bottom(); ++y)
      for (int x = left(); x < right(); ++x)
        if (difference(a.at(x, y), b.at(x, y)) > 0) return true;
    return false;
  }

  std::optional<fenra::Rect> field_;
  e2e::Desktop desktop_{
      {.system_bus = false, .pointer = true, .keyboard = true, .width = kWidth, .height = kHeight}};
  test_support::SwayRig* rig_ = nullptr;
  int typed_ = 0;
};

TEST_F(ShapedSearchField, HindiLongerThanTheFieldKeepsTheCaretAtTheDrawnTextsEnd) {
  // The pointer (screenshots show it) waits on the empty page, away from the field.
  desktop_.pointer().move_to(kWidth / 2, kHeight - 100);
  desktop_.pointer().sync();
  const auto before = desktop_.settled_shot();
  ASSERT_TRUE(before);
  desktop_.keyboard().tap(KEY_TAB);  // into the search field
  ASSERT_EQ(wtype({kHindi}), 0);
  ASSERT_TRUE(field_holds(kHindi)) << "the field holds " << paste().value_or("<no clipboard>");
  desktop_.keyboard().tap(KEY_END);  // the caret at the end, nothing selected
  auto focused = field_changed_from(*before);
  ASSERT_TRUE(focused);
  // The text stays where the caret put it once the focus has gone; only the caret goes.
  // A click on the empty page below takes the focus away.
  desktop_.pointer().click();
  desktop_.pointer().sync();
  const auto unfocused = field_changed_from(*focused);
  ASSERT_TRUE(unfocused);

  // The field's own colour, between where its text ends and its outline.
  const unsigned char* fill = unfocused->at(right() - 1, (top() + bottom()) / 2);
  int ink_left = -1, ink_right = -1, caret_left = -1, caret_right = -1;
  for (int y = top(); y < bottom(); ++y)
    for (int x = left(); x < right(); ++x) {
      if (difference(unfocused->at(x, y), fill) > 150) {
        if (ink_left < 0 || x < ink_left) ink_left = x;
        ink_right = std::max(ink_right, x);
      }
      if (difference(focused->at(x, y), unfocused->at(x, y)) > 150) {
        if (caret_left < 0 || x < caret_left) caret_left = x;
        caret_right = std::max(caret_right, x);
      }
    }
  ASSERT_GE(ink_right, 0) << "no text drawn in the field";
  ASSERT_GE(caret_left, 0) << "no caret drawn in the field";
  // More text than the field shows: it runs out of the field's left side.
  EXPECT_LE(ink_left, left() + 2);
  EXPECT_LE(caret_right - caret_left, 3) << "the caret is one bar";
  EXPECT_NEAR(caret_left, ink_right + 1, 3)
      << "the caret stands " << caret_left - (ink_right + 1) << " px right of the text's end";
}

}  // namespace
