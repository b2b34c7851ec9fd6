// Visual lines, hit testing, scrolling and caret movement of text fields.
#include <gtest/gtest.h>

#include <cmath>

#include "software_render/software_canvas.h"
#include "toolkit/widget/fixed_canvas.h"
#include "toolkit/widget/text_scale_for.h"
#include "input/text_editing/field_limit.h"
#include "draw/interaction_records.h"
#include "fenra/time_entry.h"
#include "widget/text_edit/draw.h"
#include "widget/text_edit/model.h"
#include "widget/text.h"

namespace fenra {
namespace {

// Leftmost and rightmost columns holding ink.
std::pair<int, int> ink_columns(const SoftwareCanvas& c) {
  int lo = 1 << 30, hi = -1;
  const auto px = c.pixels();
  for (std::uint32_t y = 0; y < c.height(); ++y)
    for (std::uint32_t x = 0; x < c.width(); ++x)
      if (px[(std::size_t(y) * c.width() + x) * 4 + 3] > 60) {
        lo = std::min(lo, static_cast<int>(x));
        hi = std::max(hi, static_cast<int>(x));
      }
  return {lo, hi};
}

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
  // A field given a text size, at a raised text scale, measures no more to fit its text either.
  f.text_size = Length::px(16);
  const TextScaleFor raised(3);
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

// A centred text a little wider than the room between the paddings (30 px of a 70 px field)
// but within the clip's 50 px stays centred, wherever the caret is, and a press lands on the
// character drawn under it.
TEST(TextFieldCentred, ATextWithinTheClipIsCentredNotScrolled) {
  Element::TextField f;
  f.text = "abcd";  // 40 px
  f.align = TextAlign::Center;
  f.bare = true;
  const Rect r{100, 0, 70, 48};
  for (const std::uint64_t caret : {std::uint64_t{0}, std::uint64_t{2}, std::uint64_t{4}}) {
    SCOPED_TRACE(caret);
    FixedCanvas c;
    draw_text_field(f, c, r, true, caret, caret);
    ASSERT_FALSE(c.texts.empty());
    EXPECT_EQ(c.texts[0].text, "abcd");
    EXPECT_EQ(c.texts[0].x, 115);  // (70 - 40) / 2 from the left side
    const auto hit = [&](float x) {
      return text_edit_hit_test(c, r, f.text, false, false, caret, f.align, std::nullopt, x, 20);
    };
    EXPECT_EQ(hit(136), 2u);  // the left half of "c", drawn at 135..145
    EXPECT_EQ(hit(141), 3u);  // its right half
  }
}

// A field given a text size (a value such as the hour of a time) draws its text no larger than
// its box shows it whole (centred, a little clear of its clip), and never below the size it was
// given: at text scale 1 it keeps that size whatever its box.
TEST(TextFieldFontSize, AValueFieldDrawsItsTextNoLargerThanItsBoxShowsItWhole) {
  struct Case {
    const char* name;
    float text_scale;
    std::optional<Length> size;
    const char* text;
    TextAlign align;
    float width;
    float expected;  // 0: smaller than the scaled size, and the text fits its room
  } cases[] = {
      {"text scale 1", 1, Length::px(28), "40", TextAlign::Center, 72, 28},
      {"text scale 1, too narrow even then", 1, Length::px(28), "40", TextAlign::Center, 40, 28},
      {"room enough", 3, Length::px(28), "40", TextAlign::Center, 400, 84},
      {"centred, between the clip's edges", 3, Length::px(28), "40", TextAlign::Center, 110, 0},
      {"at the start, between the paddings", 3, Length::px(28), "40", TextAlign::Left, 130, 0},
      {"never below the given size", 3, Length::px(28), "40", TextAlign::Center, 40, 28},
      {"no text size: the field's own", 3, std::nullopt, "40", TextAlign::Center, 40, 48},
      {"nothing to show", 3, Length::px(28), "", TextAlign::Center, 40, 84},
      {"a text scale below 1", 0.5f, Length::px(28), "40", TextAlign::Center, 40, 14},
  };
  for (const auto& c : cases) {
    const TextScaleFor scale(c.text_scale);
    SoftwareCanvas canvas(412, 800);
    const Rect r{0, 0, c.width, 120};
    const float fs = single_line_font_size(canvas, r, c.text, false, c.align, c.size);
    if (c.expected > 0) {
      EXPECT_FLOAT_EQ(fs, c.expected) << c.name;
    } else {
      // Centred, clear of the clip's edges by 2 px.
      const float room = c.align == TextAlign::Center ? c.width - 24 : c.width - 40;
      EXPECT_LT(fs, 84) << c.name;
      EXPECT_GT(fs, 28) << c.name;
      EXPECT_LE(canvas.measure_text(c.text, fs), room) << c.name;
      EXPECT_GT(canvas.measure_text(c.text, fs), room - 2) << c.name << ": no smaller than needed";
    }
  }
}

// At text scale 3 the hour "40" given a share of 110 px: both digits drawn whole inside the
// clip, as wide as they are drawn free at that size.
TEST(TextFieldFontSize, AValueDrawnSmallerShowsWholeInItsField) {
  const TextScaleFor scale(3);
  Element::TextField f;
  f.text = "40";
  f.text_size = Length::px(28);
  f.align = TextAlign::Center;
  f.bare = true;
  const Rect r{20, 20, 110, 120};
  SoftwareCanvas field(412, 412), free(412, 412);
  const float fs = single_line_font_size(field, r, f.text, false, f.align, f.text_size);
  field.clear(Color{0, 0, 0, 0});
  free.clear(Color{0, 0, 0, 0});
  draw_text_field(f, field, r, false, 0, 0);
  free.draw_text(f.text, Color{0, 0, 0, 1}, 50, 200, fs);
  const auto [lo, hi] = ink_columns(field);
  const auto [free_lo, free_hi] = ink_columns(free);
  EXPECT_GE(lo, r.x + 10);
  EXPECT_LE(hi, r.x + r.width - 10);
  EXPECT_EQ(hi - lo, free_hi - free_lo) << "part of the value is cut";
}

// A value narrower than its text size (two narrow digits, "11", at a raised text scale) in a
// field too narrow for a text size between its paddings: centred in the field's box, or ended
// at its right padding, where its clip shows it whole; and a press lands on the character drawn
// under it. Every character of the fixed canvas is 10 px wide at any size.
TEST(TextFieldCentred, AValueNarrowerThanItsSizeIsPlacedInItsOwnField) {
  struct Case {
    const char* name;
    const char* text;
    float width;
    float text_scale;
    TextAlign align;
    float x;  // where the text starts, from the field's left side
  } cases[] = {
      {"two digits, text scale 3, a field of 50", "11", 50, 3, TextAlign::Center, 15},
      {"two digits, text scale 3, a field of 100", "11", 100, 3, TextAlign::Center, 40},
      {"two digits, text scale 3, a wide field", "11", 200, 3, TextAlign::Center, 90},
      {"one digit, text scale 1, a field of 40", "1", 40, 1, TextAlign::Center, 15},
      {"a little wider than the paddings' room", "111", 60, 3, TextAlign::Center, 15},
      {"at the right, text scale 3, a field of 80", "11", 80, 3, TextAlign::Right, 40},
      {"at the right, a wide field", "11", 200, 3, TextAlign::Right, 160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TextScaleFor scale(c.text_scale);
    Element::TextField f;
    f.text = c.text;
    f.text_size = Length::px(28);
    f.align = c.align;
    f.bare = true;
    const Rect r{100, 0, c.width, 120};
    FixedCanvas canvas;
    draw_text_field(f, canvas, r, false, f.text.size(), f.text.size());
    ASSERT_EQ(canvas.texts.size(), 1u);
    const auto& drawn = canvas.texts[0];
    EXPECT_EQ(drawn.text, f.text);
    EXPECT_FLOAT_EQ(drawn.x, r.x + c.x);
    EXPECT_GE(drawn.x, r.x + kFieldClipInset);
    EXPECT_LE(drawn.right(), r.x + r.width - kFieldClipInset);
    const auto hit = [&](float x) {
      return text_edit_hit_test(canvas, r, f.text, false, false, f.text.size(), f.align,
                                f.text_size, x, 20);
    };
    EXPECT_EQ(hit(drawn.x + 4), 0u);  // the left half of the first character
    EXPECT_EQ(hit(drawn.x + 6), 1u);  // its right half
  }
}

// Every two-digit value, drawn in the font at text scales 1 to 3 in fields from the narrowest
// a time's field gets to a wide one: its ink lies inside the field's clip and is as wide as the
// value drawn free at the size the field draws it, whichever digits are narrow.
TEST(TextFieldFontSize, EveryTwoDigitValueShowsWholeInItsField) {
  std::string cut;
  for (const float text_scale : {1.0f, 2.0f, 3.0f}) {
    const TextScaleFor scale(text_scale);
    for (const float width : {50.4f, 56.0f, 64.0f, 72.0f, 90.0f, 110.0f}) {
      for (int v = 0; v < 100; ++v) {
        Element::TextField f;
        f.text = {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
        f.text_size = Length::px(19.6f);
        f.align = TextAlign::Center;
        f.bare = true;
        const Rect r{20, 10, width, 180};
        SoftwareCanvas field(160, 200), free(260, 200);
        const float fs = single_line_font_size(field, r, f.text, false, f.align, f.text_size);
        field.clear(Color{0, 0, 0, 0});
        free.clear(Color{0, 0, 0, 0});
        draw_text_field(f, field, r, false, 0, 0);
        // Drawn free at the same fraction of a pixel as in the field, so that both are
        // rasterised alike.
        const float x = r.x + kFieldPadLeft + align_offset(field, r, f.text, false, f.align, fs);
        free.draw_text(f.text, Color{0, 0, 0, 1}, 30 + x - std::floor(x), 150, fs);
        const auto [lo, hi] = ink_columns(field);
        const auto [free_lo, free_hi] = ink_columns(free);
        if (lo < r.x + kFieldClipInset || hi >= r.x + r.width - kFieldClipInset ||
            hi - lo != free_hi - free_lo)
          cut += "\"" + f.text + "\" at text scale " + std::to_string(text_scale) + " in " +
                 std::to_string(width) + " px: ink " + std::to_string(lo) + ".." +
                 std::to_string(hi) + ", drawn free " + std::to_string(free_hi - free_lo + 1) +
                 " px wide\n";
      }
    }
  }
  EXPECT_TRUE(cut.empty()) << cut;
}

// The rows holding ink, top and bottom.
std::pair<int, int> ink_rows(const SoftwareCanvas& c) {
  int lo = 1 << 30, hi = -1;
  const auto px = c.pixels();
  for (std::uint32_t y = 0; y < c.height(); ++y)
    for (std::uint32_t x = 0; x < c.width(); ++x)
      if (px[(std::size_t(y) * c.width() + x) * 4 + 3] > 60) {
        lo = std::min(lo, static_cast<int>(y));
        hi = std::max(hi, static_cast<int>(y));
      }
  return {lo, hi};
}

// A time's field, the hour's as the minute's, draws whatever value it holds at one size: the
// largest at which every value a field of a time holds (00 to 59) fits it, at text scales 1 to 3,
// in fields from the narrowest a time's field gets to a wide one. Each value's ink is as wide and
// as tall as the value drawn free at that size, whichever digits are narrow: so the hour and the
// minute beside it keep one size as they are stepped or typed.
TEST(TextFieldFontSize, ATimesFieldDrawsEveryValueAtTheSizeAtWhichItsWidestFits) {
  const auto on_change = make_time_change_callback([](TimeOfDay) { return Message{}; });
  const auto two_digits = [](int v) {
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
  };
  std::string differ;
  for (const float text_scale : {1.0f, 2.0f, 3.0f}) {
    const TextScaleFor scale(text_scale);
    for (const float width : {50.4f, 56.0f, 64.0f, 72.0f, 90.0f, 110.0f}) {
      const Rect r{20, 10, width, 180};
      SoftwareCanvas field(160, 200), free(260, 200);
      std::optional<Length> text_size;
      float one = 1e9f;
      std::vector<Element> fields;
      for (int v = 0; v < 60; ++v) {
        fields.push_back(time_field(on_change, TimeOfDay{}, two_digits(v),
                                    [](const std::string& t) { return parse_minute({}, t); }));
        const auto* f = fields.back().as<Element::TextField>();
        ASSERT_NE(f, nullptr);
        text_size = f->text_size;
        one = std::min(one, single_line_font_size(field, r, f->text, false, f->align, text_size));
      }
      for (const Element& e : fields) {
        const auto& f = *e.as<Element::TextField>();
        field.clear(Color{0, 0, 0, 0});
        free.clear(Color{0, 0, 0, 0});
        draw_text_field(f, field, r, false, 0, 0);
        // Drawn free at the same fraction of a pixel as in the field, so that both are
        // rasterised alike.
        const float x = r.x + kFieldPadLeft + align_offset(field, r, f.text, false, f.align, one);
        free.draw_text(f.text, Color{0, 0, 0, 1}, 30 + x - std::floor(x),
                       single_line_baseline(r.y, r.height, one), one);
        const auto [lo, hi] = ink_columns(field);
        const auto [top, bottom] = ink_rows(field);
        const auto [free_lo, free_hi] = ink_columns(free);
        const auto [free_top, free_bottom] = ink_rows(free);
        if (hi - lo != free_hi - free_lo || bottom - top != free_bottom - free_top)
          differ += "\"" + f.text + "\" at text scale " + std::to_string(text_scale) + " in " +
                    std::to_string(width) + " px: ink " + std::to_string(hi - lo + 1) + "x" +
                    std::to_string(bottom - top + 1) + ", at the size of the widest " +
                    std::to_string(free_hi - free_lo + 1) + "x" +
                    std::to_string(free_bottom - free_top + 1) + "\n";
      }
    }
  }
  EXPECT_TRUE(differ.empty()) << differ;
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
