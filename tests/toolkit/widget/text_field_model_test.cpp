// Visual lines, hit testing, scrolling and caret movement of text fields.
#include <gtest/gtest.h>

#include "toolkit/widget/fixed_canvas.h"
#include "input/text_editing/field_limit.h"
#include "draw/interaction_records.h"
#include "widget/text_edit/draw.h"
#include "widget/text_edit/model.h"

namespace fenra {
namespace {

struct WrapCase {
  const char* text;
  float width;
  std::vector<LineRange> lines;
};

class Wrapping : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrapping, BreaksAtLineFeedsSpacesAndBetweenCharacters) {
  FixedCanvas c;
  EXPECT_EQ(wrap_lines(c, GetParam().text, GetParam().width, 16), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Wrapping,
    ::testing::Values(WrapCase{"", 100, {{0, 0}}}, WrapCase{"abc\n", 100, {{0, 3}, {4, 4}}},
                      WrapCase{"\n\n", 100, {{0, 0}, {1, 1}, {2, 2}}},
                      // Holds four characters but not five: the first word keeps its space.
                      WrapCase{"ab cd", 45, {{0, 3}, {3, 5}}},
                      // A word without spaces is cut between characters.
                      WrapCase{"abcdef", 25, {{0, 2}, {2, 4}, {4, 6}}},
                      // A character wider than the width stays alone and does not loop.
                      WrapCase{"ab", 5, {{0, 1}, {1, 2}}}));

TEST(TextFieldHitTest, MapsPointsToCharacterBoundaries) {
  FixedCanvas c;
  Rect r{100, 50, 300, 48};
  auto hit = [&](const char* t, float x, bool masked = false) {
    return text_edit_hit_test(c, r, t, false, masked, 0, TextAlign::Left, Length::px(16), x, 60);
  };
  EXPECT_EQ(hit("", 250), 0u);
  EXPECT_EQ(hit("abcd", 124), 0u);  // left of the first midpoint
  EXPECT_EQ(hit("abcd", 126), 1u);  // right of it
  EXPECT_EQ(hit("abcd", 390), 4u);  // past the last midpoint: the end
  // Masked: each character is one bullet wide, offsets land on the real (multi-byte) ones.
  EXPECT_EQ(hit("\xC3\xA9\xC3\xA9", 136, true), 4u);
}

TEST(TextFieldHitTest, FieldWithRevealToggleHitsTheCharacterDrawnThere) {
  FixedCanvas c;
  Rect r{0, 0, 200, 48};
  // Right-aligned "abcd" in a field with a toggle: drawing lays the text out in 172 px, so the
  // text starts at 20 + (132 - 40) = 112 and the press at 140 lies in the right half of 'c'.
  auto offset = text_edit_hit_test(c, r, "abcd", false, true, 0, TextAlign::Right, Length::px(16),
                                   140, 20, true);
  EXPECT_EQ(offset, 3u);
}

TEST(TextFieldHitTest, MultiLineViewKeepsTheCaretLineLastShown) {
  FixedCanvas c;
  // Ten one-letter lines, three visible (height 24 + 3 x 22.4), caret on line 7.
  std::string text = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj";
  Rect r{0, 0, 300, 24 + 3 * 22.4f};
  EXPECT_EQ(text_edit_hit_test(c, r, text, true, false, 14, TextAlign::Left, {}, 30, 12), 11u);
  EXPECT_EQ(visible_lines(46), 1u);
  EXPECT_EQ(visible_lines(70), 2u);
}

TEST(TextFieldScroll, KeepsTheCaretInTheMiddleUntilNearEitherEnd) {
  FixedCanvas c;
  Rect r{0, 0, 140, 48};   // 100 px visible
  std::string t(30, 'x');  // 300 px of text
  EXPECT_EQ(single_line_scroll(c, r, "short", 5, false, 16), 0);
  EXPECT_EQ(single_line_scroll(c, r, t, 3, false, 16), 0);
  EXPECT_EQ(single_line_scroll(c, r, t, 15, false, 16), 100);
  EXPECT_EQ(single_line_scroll(c, r, t, 30, false, 16), 204);
  EXPECT_EQ(single_line_scroll(c, r, t, 99, false, 16), 204);  // past the end: at the end
}

TEST(TextFieldLongText, AFullFieldShapesAndDrawsOnlyWhatIsInView) {
  // 260 px of the field show 26 characters; the text is 4096.
  const Rect r{0, 0, 300, 48};
  Element::TextField f;
  f.text = std::string(kTextFieldLimit, 'x');
  for (bool masked : {false, true}) {
    f.password = masked;
    for (std::uint64_t caret : {std::uint64_t{0}, std::uint64_t{2000}, kEndOfText}) {
      SCOPED_TRACE(std::to_string(caret) + (masked ? " masked" : ""));
      FixedCanvas c;
      draw_text_field(f, c, r, true, caret, 0);  // the selection reaches the start
      (void)text_edit_hit_test(c, r, f.text, false, masked, caret, TextAlign::Left, Length::px(16),
                               150, 20);
      // In bytes: a bullet takes three.
      const std::size_t unit = masked ? 3 : 1;
      EXPECT_GT(c.longest_drawn, 20 * unit);
      EXPECT_LT(c.longest_drawn, 80 * unit);
      EXPECT_LT(c.longest_measured, 80 * unit);
    }
  }
  // Where a press lands is where the drawing put the character: the caret in the middle.
  FixedCanvas c;
  const float scroll = single_line_scroll(c, r, f.text, 2000, false, 16);
  EXPECT_EQ(scroll, 2000 * 10 - 130);
  EXPECT_EQ(text_edit_hit_test(c, r, f.text, false, false, 2000, TextAlign::Left, Length::px(16),
                               20 + 130 + 4, 20),
            2000u);
  EXPECT_LT(c.longest_measured, 80u);
}

TEST(TextFieldCaret, MovesBetweenVisualLinesAndStopsAtTheEnds) {
  FixedCanvas c;
  Rect r{0, 0, 90, 200};  // wrap width 50: five characters a line
  std::string t = "abcdefghij\nxy";
  EXPECT_EQ(cursor_up(c, r, t, 2), std::nullopt);
  EXPECT_EQ(cursor_down(c, r, t, 2), std::optional<std::uint64_t>(7));
  EXPECT_EQ(cursor_down(c, r, t, 8), std::optional<std::uint64_t>(13));
  EXPECT_EQ(cursor_down(c, r, t, 12), std::nullopt);
  EXPECT_EQ(line_start(c, r, t, 8), 5u);
  EXPECT_EQ(line_end(c, r, t, 8), 10u);
}

}  // namespace
}  // namespace fenra
