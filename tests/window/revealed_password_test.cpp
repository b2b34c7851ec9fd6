// A password field whose text is revealed, in a real window under a private headless sway:
// a click, a double click and a drag select the characters under the pointer as they are
// drawn, not as bullets would be. Where the characters are is learnt by laying the window's
// field out with the toolkit's own drawing code at the output's size.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "draw/surface.h"
#include "programs/typing_view.h"
#include "support/discarding_presenter.h"
#include "widget/text_edit/model.h"
#include "window_fixture.h"

namespace {

using namespace std::chrono_literals;
using test_support::Child;
using window_test::wait_for_output;

constexpr std::uint32_t kWidth = window_test::kOutputWidth, kHeight = window_test::kOutputHeight;

// The window's field laid out as the window draws it, answering where a point lands.
struct FieldLayout {
  std::shared_ptr<fenra::Canvas> canvas;
  fenra::Rect rect;
  std::string text;
  bool multiline = false;

  std::uint64_t offset_at(float x, float y, bool masked) const {
    return fenra::text_edit_hit_test(*canvas, rect, text, multiline && !masked, masked, text.size(),
                                     fenra::TextAlign::Left, std::nullopt, x, y, true);
  }

  // A point whose drawn character boundary is `offset`, where bullets would put one outside
  // [`lo`, `hi`] (by default any other one): in the middle of the rows that give it, well clear
  // of the neighbouring boundaries.
  std::optional<std::pair<float, float>> point_for(
      std::uint64_t offset, std::optional<std::uint64_t> lo = std::nullopt,
      std::optional<std::uint64_t> hi = std::nullopt) const {
    const std::uint64_t from = lo.value_or(offset), to = hi.value_or(offset);
    auto fits = [&](float x, float y) {
      const auto bullets = offset_at(x, y, true);
      return offset_at(x, y, false) == offset && offset_at(x + 2, y, false) == offset &&
             offset_at(x - 2, y, false) == offset && (bullets < from || bullets > to);
    };
    std::optional<float> found_x;
    float top = 0, bottom = 0;
    for (float y = rect.y + 1; y < rect.y + rect.height - 1; y += 1) {
      if (!found_x) {
        for (float x = rect.x + 2; x < rect.x + rect.width - 40 && !found_x; x += 1)
          if (fits(x, y)) found_x = x;
        if (!found_x) continue;
        float end = *found_x;
        while (fits(end + 1, y)) end += 1;
        found_x = (*found_x + end) / 2;
        top = bottom = y;
      } else if (fits(*found_x, y)) {
        bottom = y;
      } else {
        break;
      }
    }
    if (!found_x) return std::nullopt;
    return std::pair{*found_x, (top + bottom) / 2};
  }
};

std::optional<FieldLayout> layout_field(const typing::Options& o) {
  fenra::SurfaceFrameInput in;
  in.width = kWidth;
  in.height = kHeight;
  in.force_full = true;
  FieldLayout f;
  fenra::FrameRecord record;
  test_support::DiscardingPresenter presenter;
  fenra::draw_surface(in, f.canvas, record, typing::view(o, o.text, {}), presenter);
  for (const auto& r : record.hit_regions)
    if (std::holds_alternative<fenra::Interaction::TextEdit>(r.interaction.kind)) {
      f.rect = r.rect;
      f.text = o.text;
      f.multiline = o.multiline;
      return f;
    }
  return std::nullopt;
}

struct Case {
  const char* name;
  bool multiline;
  std::string text;
  enum { Click, DoubleClick, Drag } gesture;
  std::uint64_t at;       // the boundary pressed on
  std::uint64_t drag_to;  // drags: the boundary released on
  std::string want;       // the text after typing "z"
  // Double clicks: the word pressed on, whose boundaries bullets must not give, so that a
  // press hit-tested as bullets would select another word.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> word = std::nullopt;
};

class RevealedPassword : public ::testing::TestWithParam<Case> {};

TEST_P(RevealedPassword, PressesLandOnTheDrawnCharacters) {
  const Case& c = GetParam();
  typing::Options o;
  o.password = o.revealed = true;
  o.multiline = c.multiline;
  o.text = c.text;
  auto field = layout_field(o);
  ASSERT_TRUE(field);
  auto from =
      c.word ? field->point_for(c.at, c.word->first, c.word->second) : field->point_for(c.at);
  ASSERT_TRUE(from) << "no point tells drawn characters from bullets";
  auto to = c.gesture == Case::Drag ? field->point_for(c.drag_to) : from;
  ASSERT_TRUE(to);

  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start({.pointer = true, .keyboard = true}));
  auto* keyboard = &compositor.keyboard();
  auto* pointer = &compositor.pointer();
  pointer->move_to(kWidth - 4, kHeight - 4);
  std::vector<std::string> argv{FENRA_TYPING_WINDOW, "--revealed", "--text=" + c.text};
  if (c.multiline) argv.push_back("--multiline");
  ASSERT_TRUE(compositor.launch(argv));
  Child& win = compositor.program();
  // Typing proves the window is drawn and listening before the pointer acts.
  keyboard->tap(KEY_END);
  keyboard->tap(KEY_Y);
  ASSERT_TRUE(wait_for_output(win, "change:" + c.text + "y\n", 60000ms)) << win.out() << win.err();
  keyboard->tap(KEY_BACKSPACE);
  ASSERT_TRUE(wait_for_output(win, "change:" + c.text + "\n", 60000ms)) << win.out();

  const auto x = static_cast<std::uint32_t>(from->first),
             y = static_cast<std::uint32_t>(from->second);
  pointer->move_to(x, y);
  switch (c.gesture) {
    case Case::Click:
      pointer->click();
      break;
    case Case::DoubleClick:
      pointer->click();
      pointer->click();
      break;
    case Case::Drag:
      pointer->press();
      pointer->move_to(static_cast<std::uint32_t>(to->first),
                       static_cast<std::uint32_t>(to->second));
      pointer->release();
      break;
  }
  keyboard->tap(KEY_Z);
  EXPECT_TRUE(wait_for_output(win, "change:" + c.want + "\n", 60000ms)) << win.out();
}

INSTANTIATE_TEST_SUITE_P(Gestures, RevealedPassword,
                         ::testing::Values(Case{"click", false, "iiiiiiiiiiWWWWWWWWWW", Case::Click,
                                                10, 0, "iiiiiiiiiizWWWWWWWWWW"},
                                           Case{"double_click", false, "iiiiii WWWWWW iiiiii",
                                                Case::DoubleClick, 8, 0, "iiiiii z iiiiii",
                                                std::pair{7, 13}},
                                           Case{"drag", false, "iiiiiiiiiiWWWWWWWWWW", Case::Drag,
                                                5, 13, "iiiiizWWWWWWW"},
                                           Case{"multi_line_click", true, "iiiiiiiiii\nWWWWWWWWWW",
                                                Case::Click, 14, 0, "iiiiiiiiii\nWWWzWWWWWWW"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
