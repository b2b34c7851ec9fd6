#include <gtest/gtest.h>

#include <algorithm>

#include "software_render/software_canvas.h"
#include "draw/surface.h"
#include "canvas/text_scale.h"
#include "support/discarding_presenter.h"
#include "text/canvas_text.h"
#include "toolkit/util/library_graphemes.h"
#include "toolkit/widget/fixed_canvas.h"
#include "toolkit/widget/text_scale_for.h"
#include "widget/rich_text.h"
#include "widget/text.h"

namespace fenra {
namespace {

std::vector<std::string> texts(const std::vector<RichTextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

// Leftmost and rightmost inked columns.
std::pair<int, int> ink_columns(const SoftwareCanvas& c) {
  int lo = 1 << 30, hi = -1;
  const auto px = c.pixels();
  for (std::uint32_t y = 0; y < c.height(); ++y) {
    for (std::uint32_t x = 0; x < c.width(); ++x) {
      if (px[(y * c.width() + x) * 4 + 3] != 0) {
        lo = std::min(lo, static_cast<int>(x));
        hi = std::max(hi, static_cast<int>(x));
      }
    }
  }
  return {lo, hi};
}

TEST(TextWrapping, GreedyWordWrap) {
  SoftwareCanvas canvas(400, 400);
  const float space = canvas.measure_text(" ", 16);
  const float aa = canvas.measure_text("aa", 16);
  struct Case {
    const char* text;
    float width;
    std::vector<std::string> lines;
  } cases[] = {
      {"a  b\nc", 1000, {"a b c"}},
      {"aa aa aa", 2 * aa + space + 0.01f, {"aa aa", "aa"}},
      {"aa aa aa", aa, {"aa", "aa", "aa"}},
      {"aaaaaaaaaaaa b", aa, {"aaaaaaaaaaaa", "b"}},
      {"", 100, {""}},
      {"  \t ", 100, {""}},
      {"x y", 0, {"x y"}},
      {"x\u00A0y\u3000z", 1000, {"x y z"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wrap_text(c.text, canvas, std::nullopt, 16, c.width), c.lines) << c.text;
}

TEST(TextWrapping, AWordWiderThanTheLineKeepsALineOfItsOwn) {
  FixedCanvas canvas;  // 10 px a character: 10 characters fit in 101 px
  EXPECT_EQ(wrap_text("aaaaaaaaaaaaa b", canvas, std::nullopt, 16, 101),
            (std::vector<std::string>{"aaaaaaaaaaaaa", "b"}));
}

std::vector<std::string> line_texts(const std::vector<SetLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

// Where a value's word is too wide for its line even at its least size (10 px a character
// whatever the size: nothing is gained by drawing smaller), it is cut, and only where a cut
// cannot change what it reads: after a '/' or a '-' where the line holds one, never between two
// digits, nor after the point of a number.
TEST(TextValues, AWordTooWideEvenAtItsLeastSizeIsCutNeverInsideANumber) {
  FixedCanvas canvas;  // 10 characters fit in 101 px
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"/usr/share/themes/default/wallpaper.png",
       {"/usr/", "share/", "themes/", "default/", "wallpaper.", "png"}},
      {"aaaaaaaaaaaaaaaaaaaaaaaaa", {"aaaaaaaaaa", "aaaaaaaaaa", "aaaaa"}},
      // The words after a cut word start a line of their own.
      {"aaaaaaaaaaaaa a b", {"aaaaaaaaaa", "aaa", "a b"}},
      {"aa aa", {"aa aa"}},
      // A run of digits stays whole, on its own line when no line holds more of it.
      {"IMEI 490154203237518", {"IMEI", "490154203237518"}},
      {"6.18.44-fc-v26331", {"6.18.44-", "fc-v26331"}},
      {"v26.3312345678901", {"v26.", "3312345678901"}},
  };
  for (const auto& c : cases) {
    const auto lines = set_value_lines(c.text, canvas, std::nullopt, 16, 16, 101);
    EXPECT_EQ(line_texts(lines), c.lines) << c.text;
  }
}

// A value's word wider than its line is drawn smaller, whole, on a line of its own, down to its
// size before the text scale; only below that is it cut. Words are never joined across a blank
// the text does not have, nor cut inside.
TEST(TextValues, AWordWiderThanItsLineIsDrawnSmallerWholeOnItsOwnLine) {
  SoftwareCanvas canvas(400, 400);
  const auto width = [&](const char* text, float size) { return canvas.measure_text(text, size); };
  struct Case {
    const char* text;
    float room;
    std::vector<std::string> lines;
    std::vector<bool> smaller;  // per line: drawn below the value's size
  } cases[] = {
      {"63%", width("63%", 30), {"63%"}, {true}},
      {"Battery 63%", width("Battery", 48) + 1, {"Battery", "63%"}, {false, false}},
      {"Night light: 4700 K",
       width("Night light:", 48) + 1,
       {"Night light:", "4700 K"},
       {false, false}},
      {"Kernel 6.18.44-fc-v2633",
       width("6.18.44-fc-v2633", 24),
       {"Kernel", "6.18.44-fc-v2633"},
       {false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto lines = set_value_lines(c.text, canvas, std::nullopt, 48, 16, c.room);
    EXPECT_EQ(line_texts(lines), c.lines);
    ASSERT_EQ(lines.size(), c.smaller.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size < 48, c.smaller[i]) << lines[i].text;
      EXPECT_GE(lines[i].size, 16) << lines[i].text;
      EXPECT_LE(lines[i].width, c.room + 0.5f) << lines[i].text;
      EXPECT_NEAR(lines[i].width, canvas.measure_text(lines[i].text, lines[i].size), 0.01f);
    }
  }
  // A number too wide for any line is not cut: drawn whole, smaller, on its line alone.
  const char* imei = "490154203237518";
  const auto cut = set_value_lines(imei, canvas, std::nullopt, 48, 16, width("4901542", 16));
  std::string joined;
  for (const auto& l : cut) {
    joined += l.text;
    EXPECT_LE(l.width, width("4901542", 16) + 0.5f) << l.text;
  }
  EXPECT_EQ(joined, imei);
  EXPECT_EQ(cut.size(), 1u) << "a number is never cut";
}

// Where a word must be cut anyway, drawing it smaller gains nothing: it is cut at its own size
// (its lines as tall as the text's), each line inside its room, together the whole word, a path
// after its '/'s and a name after its '-'s and '.'s, a right-to-left word in its own order.
TEST(TextValues, AWordTooWideEvenAtItsLeastSizeIsCutAtItsOwnSize) {
  SoftwareCanvas canvas(400, 400);
  const std::string hebrew =
      "\u05e9\u05dc\u05d5\u05dd\u05e9\u05dc\u05d5\u05dd\u05e9\u05dc\u05d5\u05dd"
      "\u05e9\u05dc\u05d5\u05dd\u05e9\u05dc\u05d5\u05dd\u05e9\u05dc\u05d5\u05dd";
  struct Case {
    std::string text;
    float size, least, room;
    bool at_own_breaks;  // every line but the last ends with a '/', '-', '_' or '.'
  } cases[] = {
      {"/usr/share/fenra/themes/default/branding/wallpapers/"
       "talvio-default-wallpaper-light-variant-3840x2160.png",
       32, 16, 300, true},
      {"/media/kirsi/backup/photos/", 32, 16, 160, true},
      {"talvio-laptop-of-the-north-wing-meeting-room.example.org", 32, 16, 300, true},
      {hebrew, 48, 16, 2.5f * canvas.measure_text("\u05e9\u05dc\u05d5\u05dd", 16), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_GT(canvas.measure_text(c.text, c.least), c.room) << "the case fits at its least size";
    const auto lines = set_value_lines(c.text, canvas, std::nullopt, c.size, c.least, c.room);
    ASSERT_GE(lines.size(), 2u);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      joined += lines[i].text;
      EXPECT_FLOAT_EQ(lines[i].size, c.size) << lines[i].text;
      EXPECT_LE(lines[i].width, c.room + 0.5f) << lines[i].text;
      if (c.at_own_breaks && i + 1 < lines.size()) {
        EXPECT_NE(std::string_view("/-_.").find(lines[i].text.back()), std::string_view::npos)
            << "\"" << lines[i].text << "\" does not end at a break of the word's own";
      }
    }
    EXPECT_EQ(joined, c.text);
    const float line = text_line_metrics(canvas, c.size).line_height;
    EXPECT_NEAR(set_lines_height(canvas, std::nullopt, lines, c.size),
                line * static_cast<float>(lines.size()), 0.01f);
  }
}

// A word cut by width is cut only between grapheme clusters, so that every line reads as the
// word does there: no family of emoji split after a joiner, no flag pair split (the next line
// would read other flags), no skin tone or vowel sign, virama, nukta or superscript alef at the
// head of a line; and never between two digits. Where the word has breaks of its own (after a
// '-', a '/', a '_' or a '.'), a line ends at the last of them it holds, so that a name reads by
// its parts and a path by its folders; only a part too wide for a line alone is cut between
// clusters. 10 px a character, at its least size already.
TEST(TextValues, AWordCutByWidthIsCutAtItsOwnBreaksElseOnlyBetweenGraphemes) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
  const std::string flags[] = {"\U0001F1EB\U0001F1EE", "\U0001F1F8\U0001F1EA",
                               "\U0001F1F3\U0001F1F4", "\U0001F1E9\U0001F1F0",
                               "\U0001F1EE\U0001F1F8", "\U0001F1EA\U0001F1EA"};
  const std::string up = "\U0001F44D\U0001F3FD", wave = "\U0001F44B\U0001F3FD";
  const std::string pori = "\u09AA\u09A1\u09BC\u09BF";          // Bengali: nukta, vowel sign
  const std::string bak = "\u09AC\u09BE\u0995\u09CD";           // Bengali: virama
  const std::string tamil = "\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD";   // vowel sign, virama
  const std::string rahman = "\u0631\u062D\u0645\u0670\u0646";  // superscript alef
  struct Case {
    const char* what;
    std::string text;
    float room;
    std::vector<std::string> lines;
  } cases[] = {
      {"emoji families", family + family + family, 101, {family, family, family}},
      {"flags",
       flags[0] + flags[1] + flags[2] + flags[3] + flags[4] + flags[5],
       51,
       {flags[0] + flags[1], flags[2] + flags[3], flags[4] + flags[5]}},
      {"skin tones", up + wave + up, 51, {up + wave, up}},
      {"Bengali nukta and vowel sign",
       pori + pori + pori,
       51,
       {pori + "\u09AA", "\u09A1\u09BC\u09BF\u09AA", "\u09A1\u09BC\u09BF"}},
      {"Bengali virama",
       bak + "-" + bak + "-" + bak,
       31,
       {"\u09AC\u09BE", "\u0995\u09CD-", "\u09AC\u09BE", "\u0995\u09CD-", "\u09AC\u09BE",
        "\u0995\u09CD"}},
      {"Tamil",
       tamil + tamil,
       41,
       {"\u0BA4\u0BAE\u0BBF", "\u0BB4\u0BCD\u0BA4", "\u0BAE\u0BBF\u0BB4\u0BCD"}},
      {"Arabic superscript alef",
       rahman + rahman,
       31,
       {"\u0631\u062D", "\u0645\u0670\u0646", "\u0631\u062D", "\u0645\u0670\u0646"}},
      {"digits", "SN-4901542032", 51, {"SN-", "4901542032"}},
      {"a path",
       "/usr/share/themes/default/wallpaper.png",
       101,
       {"/usr/", "share/", "themes/", "default/", "wallpaper.", "png"}},
      {"a name of parts",
       "Home-Network-5G-Upstairs",
       101,
       {"Home-", "Network-", "5G-", "Upstairs"}},
      {"a volume's path",
       "/media/user/Some_Long_Volume_Name",
       121,
       {"/media/user/", "Some_Long_", "Volume_Name"}},
      {"a host name", "my.device.name.local", 81, {"my.", "device.", "name.", "local"}},
      {"a part too wide for a line alone",
       "Headphones-Pro-Max",
       51,
       {"Headp", "hones", "-Pro-", "Max"}},
      {"Bengali parts", pori + "." + pori + pori, 101, {pori + ".", pori + pori}},
      {"flags by an underscore",
       flags[0] + "_" + flags[1] + flags[2],
       61,
       {flags[0] + "_", flags[1] + flags[2]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixedCanvas canvas;
    const auto lines = set_value_lines(c.text, canvas, std::nullopt, 16, 16, c.room);
    EXPECT_EQ(line_texts(lines), c.lines);
    // Each line starts where the Unicode library starts a cluster, and so with no character that
    // belongs to the one before it.
    const auto starts = test::library_grapheme_starts(c.text);
    std::size_t at = 0;
    for (const auto& l : lines) {
      EXPECT_TRUE(std::find(starts.begin(), starts.end(), at) != starts.end())
          << "\"" << l.text << "\" starts inside a cluster";
      const DecodedText d = decode_utf8(l.text);
      ASSERT_FALSE(d.chars.empty());
      EXPECT_FALSE(test::library_extends(d.chars[0])) << "\"" << l.text << "\"";
      at += l.text.size();
    }
    EXPECT_EQ(at, c.text.size());
  }
}

// A shortened label keeps whole clusters before its "...".
TEST(Ellipsize, AShortenedLabelKeepsWholeGraphemes) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
  const std::string fi = "\U0001F1EB\U0001F1EE", se = "\U0001F1F8\U0001F1EA",
                    no = "\U0001F1F3\U0001F1F4";
  const std::string tamil = "\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD";
  struct Case {
    std::string text;
    float room;  // 10 px a character, "..." 30 px
    std::string shown;
  } cases[] = {
      {family + family, 130, family + "..."},
      {fi + se + no + fi, 60, fi + "..."},
      {tamil + tamil, 70, "\u0BA4\u0BAE\u0BBF..."},
      {"Headphones", 80, "Headp..."},
  };
  for (const auto& c : cases) {
    FixedCanvas canvas;
    EXPECT_EQ(ellipsize_text(canvas, c.text, 16, c.room), c.shown) << c.text;
  }
}

// A value is set once for its text, size and width: frame after frame it is found, not set again.
TEST(TextValues, AValueIsSetAgainOnlyWhenWhatItComesFromChanges) {
  SoftwareCanvas canvas(400, 40);
  const std::string text = "/" + std::string(2000, 'a');
  const auto first = set_value_lines(text, canvas, std::nullopt, 16, 16, 300);
  const auto worked = canvas.set_texts().worked_out();
  EXPECT_EQ(set_value_lines(text, canvas, std::nullopt, 16, 16, 300), first);
  EXPECT_EQ(canvas.set_texts().worked_out(), worked);
  (void)set_value_lines(text, canvas, std::nullopt, 16, 16, 200);
  EXPECT_EQ(canvas.set_texts().worked_out(), worked + 1);
  std::string joined;
  for (const auto& l : first) joined += l.text;
  EXPECT_EQ(joined, text);
}

TEST(TextElements, MeasureAddsTheInsetAndWrapTakesTheWidth) {
  SoftwareCanvas canvas(400, 400);
  Element::Text t;
  t.text = "Bluetooth";
  t.size = Length::px(16);
  const float w = canvas.measure_text(t.text, 16);
  const TextLineMetrics m = text_line_metrics(canvas, 16);
  auto [mw, mh] = measure_text_element(t, canvas, 300);
  EXPECT_FLOAT_EQ(mw, w + 8);
  EXPECT_FLOAT_EQ(mh, m.line_height);
  EXPECT_FLOAT_EQ(measure_text_element(t, canvas, 20).first, 20);
  t.wrap = true;
  t.line_height = 1.5f;
  auto [ww, wh] = measure_text_element(t, canvas, 300);
  EXPECT_FLOAT_EQ(ww, 300);
  EXPECT_FLOAT_EQ(wh, m.line_height * 1.5f);
}

TEST(TextElements, AlignmentPlacesTheLineWithinTheInset) {
  Element::Text t;
  t.text = "llll";
  t.size = Length::px(20);
  // 40 px wider than the text: the inset is 4 px at either end and centring leaves 20 px on
  // each side, so each alignment inks a different span.
  struct Case {
    TextAlign align;
    float lo_from_start;
  };
  for (const Case c :
       {Case{TextAlign::Left, 4}, Case{TextAlign::Center, 20}, Case{TextAlign::Right, 36}}) {
    SoftwareCanvas canvas(200, 40);
    const float w = canvas.measure_text(t.text, 20);
    t.align = c.align;
    draw_text_element(t, canvas, Rect{10, 0, w + 40, 40});
    const auto [lo, hi] = ink_columns(canvas);
    // The inked extent of "l" sits within a pixel or two of its advance box.
    EXPECT_NEAR(lo, 10 + c.lo_from_start, 2.5) << static_cast<int>(c.align);
    // The last "l" inks a few pixels short of its advance.
    EXPECT_NEAR(hi, 10 + c.lo_from_start + w, 4.0) << static_cast<int>(c.align);
  }
}

// A one-line text that is never shortened (a day of the calendar) is drawn no larger than its box
// shows it whole, and at its own size where the box holds that: a box too narrow for it even at
// its own size (a narrow tile), at any text scale, has it drawn smaller inside it rather than
// running out. Where it is drawn smaller, its ink is what the ink box says.
TEST(TextElements, AnUnshortenedLineIsDrawnNoLargerThanItsBoxShowsItWhole) {
  Element::Text t;
  t.text = "30";
  t.size = Length::px(14);
  t.align = TextAlign::Center;
  struct Case {
    float text_scale;
    float box;
    bool at_own_size;
  } cases[] = {{3, 32, false}, {2, 32, false}, {3, 200, false}, {1, 10, false}, {1, 200, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text_scale);
    const TextScaleFor scale(c.text_scale);
    SoftwareCanvas canvas(412, 200), free(412, 200);
    canvas.clear(Color{0, 0, 0, 0});
    free.clear(Color{0, 0, 0, 0});
    const Rect r{100, 20, c.box, measure_text_element(t, canvas, c.box).second};
    draw_text_element(t, canvas, r);
    const auto [lo, hi] = ink_columns(canvas);
    const Rect ink = text_element_ink(t, canvas, r);
    EXPECT_GE(lo, ink.x - 1);
    EXPECT_LE(hi, ink.x + ink.width + 1);
    EXPECT_GE(lo, r.x);
    EXPECT_LE(hi, r.x + r.width);
    if (c.at_own_size) {
      // As wide as the same text drawn free at its own size (centred at a fraction of a pixel,
      // its ink may take a column more or less).
      free.draw_text(t.text, Color{0, 0, 0, 1}, 100, 100, 14);
      const auto [free_lo, free_hi] = ink_columns(free);
      EXPECT_NEAR(hi - lo, free_hi - free_lo, 1);
    }
  }
}

// A one-line text that is never shortened and is too wide for its box even at its size before the
// text scale (a calendar's title in a narrow tile) wraps at its blanks at that size, each line
// inside the box, at text scale 3 as at 1.
TEST(TextElements, ATextTooWideEvenAtItsOwnSizeWrapsAtItsBlanks) {
  Element::Text t;
  t.text = "December 2026";
  t.size = Length::px(16);
  t.align = TextAlign::Center;
  for (const float text_scale : {3.0f, 1.0f}) {
    SCOPED_TRACE(text_scale);
    const TextScaleFor scale(text_scale);
    SoftwareCanvas canvas(400, 200);
    canvas.clear(Color{0, 0, 0, 0});
    const float box = canvas.measure_text("December", 16) + 10;
    const float line = text_line_metrics(canvas, 16).line_height;
    const auto [w, h] = measure_text_element(t, canvas, box);
    const Rect r{100, 20, box, h};
    draw_text_element(t, canvas, r);
    const auto [lo, hi] = ink_columns(canvas);
    EXPECT_FLOAT_EQ(h, 2 * line);
    EXPECT_GE(lo, r.x);
    EXPECT_LE(hi, r.x + r.width);
    EXPECT_FLOAT_EQ(text_element_ink(t, canvas, r).height, 2 * line);
  }
}

// Where a word of such a text is too wide for the box even alone at its size before the scale,
// that word is drawn smaller, whole on its line, and the others keep their size: in every
// alignment each line lies inside the box (centred, a line wider than the box would run out on
// one side only), and the box is as tall as the lines drawn.
TEST(TextElements, ARaisedTextsWordTooWideEvenAloneIsDrawnSmallerInsideTheBox) {
  Element::Text t;
  t.text = "Septiembre 2026";
  t.size = Length::px(16);
  const TextScaleFor scale(3);
  for (const TextAlign align : {TextAlign::Center, TextAlign::Left, TextAlign::Right}) {
    SCOPED_TRACE(static_cast<int>(align));
    t.align = align;
    SoftwareCanvas canvas(400, 200);
    canvas.clear(Color{0, 0, 0, 0});
    const float box = canvas.measure_text("Septiembre", 16) * 0.75f;
    ASSERT_GT(box, canvas.measure_text("2026", 16) + 8);
    const TextLineMetrics at_16 = text_line_metrics(canvas, 16);
    const auto [w, h] = measure_text_element(t, canvas, box);
    const Rect r{100, 20, box, h};
    draw_text_element(t, canvas, r);
    const auto [lo, hi] = ink_columns(canvas);
    EXPECT_GE(lo, r.x);
    EXPECT_LE(hi, r.x + r.width);
    const Rect ink = text_element_ink(t, canvas, r);
    EXPECT_GE(ink.x, r.x);
    EXPECT_LE(ink.x + ink.width, r.x + r.width + 0.5f);
    // The month smaller than the year, each on its line; the year at its own size.
    const float month = text_element_size(t, canvas, box);
    EXPECT_LT(month, 16 * 0.8f);
    EXPECT_GT(month, 16 * 0.7f);
    EXPECT_FLOAT_EQ(h, text_line_metrics(canvas, month).line_height + at_16.line_height);
    EXPECT_FLOAT_EQ(ink.height, h);
  }
}

TEST(TextElements, EllipsisShortensOnlyUnwrappedText) {
  Element::Text t;
  t.text = "A rather long label that does not fit";
  t.size = Length::px(16);
  // Drawn on a wide canvas into a 60 px box: the ink stops inside the box with the ellipsis.
  SoftwareCanvas wide(400, 30);
  t.ellipsis = true;
  draw_text_element(t, wide, Rect{0, 0, 60, 30});
  EXPECT_LE(ink_columns(wide).second, 61);
  EXPECT_GT(ink_columns(wide).second, 30);
  // Without the flag it is never shortened: too wide for its box, it is set on lines at its
  // blanks, each inside the box, and takes the height they need.
  SoftwareCanvas whole(400, 400);
  t.ellipsis = false;
  const float tall = measure_text_element(t, whole, 60).second;
  EXPECT_GT(tall, 3 * text_line_metrics(whole, 16).line_height);
  draw_text_element(t, whole, Rect{0, 0, 60, tall});
  EXPECT_LE(ink_columns(whole).second, 61);
  // Wrapped text is wrapped, never shortened: its second line has ink.
  SoftwareCanvas wrapped(400, 200);
  t.ellipsis = true;
  t.wrap = true;
  draw_text_element(t, wrapped, Rect{0, 0, 120, 200});
  const auto px = wrapped.pixels();
  const auto m = text_line_metrics(wrapped, 16);
  int second_line_ink = 0;
  for (int y = static_cast<int>(m.line_height) + 2; y < static_cast<int>(2 * m.line_height); ++y)
    for (int x = 0; x < 120; ++x) second_line_ink += px[(y * 400 + x) * 4 + 3] != 0;
  EXPECT_GT(second_line_ink, 0);
  // Narrower than "..." itself: only "..." is drawn, and it starts at the inset.
  SoftwareCanvas tiny(100, 30);
  t.wrap = false;
  draw_text_element(t, tiny, Rect{0, 0, 2, 30});
  const auto [lo, hi] = ink_columns(tiny);
  EXPECT_LT(lo, 10);
  EXPECT_LT(hi, 10 + tiny.measure_text("...", 16));
}

// A value is never shortened, whatever its ellipsis flag says: on one line where its box holds
// it, measured and drawn as a label is; else at word boundaries on as many lines as it needs, a
// word wider than the box broken after a '/' where it has one.
TEST(TextElements, AValueIsNeverShortenedAndWrapsWhereItsLineDoesNotHoldIt) {
  struct Case {
    const char* text;
    float box;  // 10 px a character
    std::vector<std::string> lines;
  } cases[] = {
      {"Volume: 50%", 200, {"Volume: 50%"}},
      {"Volume: 50%", 100, {"Volume:", "50%"}},
      {"America/Argentina/ComodRivadavia", 101, {"America/", "Argentina/", "ComodRivad", "avia"}},
  };
  for (const bool ellipsis : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.box) +
                   (ellipsis ? " px, ellipsis set" : " px"));
      FixedCanvas canvas;
      Element::Text t;
      t.text = c.text;
      t.size = Length::px(16);
      t.ellipsis = ellipsis;
      t.value = true;
      const float line = text_line_metrics(canvas, 16).line_height;
      const auto [w, h] = measure_text_element(t, canvas, c.box);
      const auto n = static_cast<float>(c.lines.size());
      EXPECT_FLOAT_EQ(w,
                      n == 1 ? 10.0f * static_cast<float>(std::string(c.text).size()) + 8 : c.box);
      EXPECT_FLOAT_EQ(h, line * n);
      draw_text_element(t, canvas, Rect{0, 0, w, h});
      std::vector<std::string> drawn;
      for (const auto& d : canvas.texts) drawn.push_back(d.text);
      EXPECT_EQ(drawn, c.lines);
      for (std::size_t i = 0; i < canvas.texts.size(); ++i) {
        EXPECT_LE(canvas.texts[i].right(), w);
        if (i > 0) {
          EXPECT_FLOAT_EQ(canvas.texts[i].y - canvas.texts[i - 1].y, line);
        }
      }
      const Rect ink = text_element_ink(t, canvas, Rect{0, 0, w, h});
      EXPECT_FLOAT_EQ(ink.height, h);
    }
  }
}

TEST(Ellipsize, FitsOrShortens) {
  SoftwareCanvas canvas(400, 40);
  const std::string text = "Connected devices";
  const float w = canvas.measure_text(text, 16);
  EXPECT_EQ(ellipsize_text(canvas, text, 16, w - 0.4f), text);
  EXPECT_EQ(ellipsize_text(canvas, text, 16, 0), "");
  EXPECT_EQ(ellipsize_text(canvas, text, 16, canvas.measure_text("...", 16) - 1), "...");
  const std::string short_text = ellipsize_text(canvas, text, 16, w / 2);
  ASSERT_GE(short_text.size(), 4u);
  EXPECT_EQ(short_text.substr(short_text.size() - 3), "...");
  EXPECT_LE(canvas.measure_text(short_text, 16), w / 2 + 0.5f);
  // Multi-byte characters are kept whole.
  const std::string ru = ellipsize_text(canvas, "Настройки устройства", 16, 60);
  EXPECT_EQ(ru.substr(ru.size() - 3), "...");
  EXPECT_EQ((ru.size() - 3) % 2, 0u);
}

// The search for the cut starts where the whole text's caret stops put it; wherever that is,
// the label is the longest start (whole characters) that fits with its "...".
TEST(Ellipsize, TheLongestStartThatFitsIsKeptInEveryDirection) {
  const std::string texts[] = {
      "Application with a rather long name \u00e9t\u00e9 and more words after it",
      "\u041d\u0430\u0441\u0442\u0440\u043e\u0439\u043a\u0438 \u0443\u0441\u0442\u0440"
      "\u043e\u0439\u0441\u0442\u0432\u0430 \u0438 \u0441\u0435\u0442\u0438",
      "\u6b8b\u91cf\u304c\u30b5\u30b9\u30da\u30f3\u30c9\u30ec\u30d9\u30eb\u3092\u4e0b",
      // Right to left: the stops do not grow from the pen start as the text goes on.
      "\u05d4\u05d2\u05d3\u05e8\u05d5\u05ea \u05de\u05e2\u05e8\u05db\u05ea "
      "\u05d5\u05e8\u05e9\u05ea \u05d0\u05dc\u05d7\u05d5\u05d8\u05d9\u05ea",
      "Wi-Fi \u05d4\u05d2\u05d3\u05e8\u05d5\u05ea mixed with text",
  };
  for (const auto& text : texts) {
    SoftwareCanvas canvas(600, 40);
    const float whole = canvas.measure_text(text, 16);
    const DecodedText d = decode_utf8(text);
    for (float width = 4; width < whole; width += 7) {
      std::string expected = "...";
      for (std::size_t i = d.offsets.size() - 1; i-- > 1;) {
        const std::string label = text.substr(0, d.offsets[i]) + "...";
        if (canvas.measure_text(label, 16) <= width) {
          expected = label;
          break;
        }
      }
      EXPECT_EQ(ellipsize_text(canvas, text, 16, width), expected) << text << " at " << width;
    }
  }
}

// A shortened label is worked out once for its text, font, size and width, and again only when
// one of them changes; the canvas's layers share what it worked out.
TEST(Ellipsize, AShortenedLabelIsWorkedOutAgainOnlyWhenWhatItComesFromChanges) {
  SoftwareCanvas canvas(400, 40);
  const std::string text = "Connected devices and their settings";
  struct Step {
    const char* what;
    std::string text;
    float size, width;
    bool worked_out;
  };
  const Step steps[] = {
      {"first time", text, 16, 100, true},
      {"same again", text, 16, 100, false},
      {"wider", text, 16, 120, true},
      {"back to the first width", text, 16, 100, false},
      {"another text", text + "!", 16, 100, true},
      {"larger", text, 20, 100, true},
      {"same larger again", text, 20, 100, false},
  };
  for (const auto& s : steps) {
    const auto before = canvas.shortened_labels().worked_out();
    const std::string label = ellipsize_text(canvas, s.text, s.size, s.width);
    EXPECT_EQ(canvas.shortened_labels().worked_out() - before, s.worked_out ? 1u : 0u) << s.what;
    // What is kept is what working it out afresh gives.
    SoftwareCanvas fresh(400, 40);
    EXPECT_EQ(label, ellipsize_text(fresh, s.text, s.size, s.width)) << s.what;
  }
  const auto known = canvas.shortened_labels().worked_out();
  auto layer = canvas.new_layer(200, 40);
  ellipsize_text(*layer, text, 16, 100);
  EXPECT_EQ(canvas.shortened_labels().worked_out(), known) << "a layer worked it out again";
  // New fonts may measure otherwise.
  canvas.set_theme_fonts(nullptr);
  ellipsize_text(canvas, text, 16, 100);
  EXPECT_EQ(canvas.shortened_labels().worked_out(), known + 1);
}

// Frame after frame, the rows of a scrolled list shorten their titles once.
TEST(Ellipsize, FramesOfTheSameRowsShortenTheirTitlesOnce) {
  Element::Column list;
  for (int i = 0; i < 6; ++i) {
    Element::ListItem row;
    row.title = std::to_string(i) + std::string(300, 'n');
    list.children.emplace_back(std::move(row));
  }
  Element::Scroll scroll;
  scroll.child = Element(std::move(list));
  const Element tree(std::move(scroll));
  SurfaceFrameInput in;
  in.width = 412;
  in.height = 300;
  in.force_full = true;
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  test_support::DiscardingPresenter presenter;
  draw_surface(in, canvas, record, tree, presenter);
  ASSERT_TRUE(canvas);
  const auto first = canvas->shortened_labels().worked_out();
  EXPECT_GE(first, 3u);
  for (int frame = 0; frame < 3; ++frame) draw_surface(in, canvas, record, tree, presenter);
  EXPECT_EQ(canvas->shortened_labels().worked_out(), first);
}

TEST(Ellipsize, TheKeptLabelsStayWithinTheirBounds) {
  ShortenedLabels labels;
  std::uint64_t calls = 0;
  const auto work_out = [&] {
    ++calls;
    return std::string("...");
  };
  for (std::size_t i = 0; i < 3 * kShortenedLabelLimit; ++i) {
    labels.get("label", std::nullopt, 16, 1, static_cast<float>(i), work_out);
    ASSERT_LE(labels.size(), kShortenedLabelLimit);
  }
  // A text larger than all the bytes kept is worked out each time and never kept.
  const std::string huge(kShortenedLabelBytes, 'x');
  labels.clear();
  calls = 0;
  labels.get(huge, std::nullopt, 16, 1, 10, work_out);
  labels.get(huge, std::nullopt, 16, 1, 10, work_out);
  EXPECT_EQ(calls, 2u);
  EXPECT_EQ(labels.size(), 0u);
  // Many labels of some kilobytes stay within the bytes.
  for (int i = 0; i < 400; ++i) {
    labels.get(std::string(4000, 'a') + std::to_string(i), std::nullopt, 16, 1, 10, work_out);
    ASSERT_LE(labels.bytes(), kShortenedLabelBytes);
  }
}

// A long hint in a 364 px box, 24 px in from the left of a 412 px window: cut in any script, its
// ink ends inside the box and no further from its end than the widest characters before "...".
TEST(Ellipsize, AShortenedLineFillsItsBoxInEveryScript) {
  const char* hints[] = {
      "Below the suspend level the system goes to sleep after a short countdown unless a "
      "charger is connected.",
      "\u6b8b\u91cf\u304c\u30b5\u30b9\u30da\u30f3\u30c9\u30ec\u30d9\u30eb\u3092\u4e0b\u56de\u308b"
      "\u3068\u3001\u5145\u96fb\u5668\u304c\u63a5\u7d9a\u3055\u308c\u3066\u3044\u306a\u3044\u9650"
      "\u308a\u3001\u77ed\u3044\u30ab\u30a6\u30f3\u30c8\u30c0\u30a6\u30f3\u306e\u5f8c\u306b\u30b7"
      "\u30b9\u30c6\u30e0\u304c\u30b9\u30ea\u30fc\u30d7\u3057\u307e\u3059\u3002",
      "\u041d\u0438\u0436\u0435 \u044d\u0442\u043e\u0433\u043e "
      "\u0443\u0440\u043e\u0432\u043d\u044f "
      "\u0441\u0438\u0441\u0442\u0435\u043c\u0430 \u043f\u043e\u0441\u043b\u0435 "
      "\u043a\u043e\u0440\u043e\u0442\u043a\u043e\u0433\u043e \u043e\u0431\u0440\u0430\u0442"
      "\u043d\u043e\u0433\u043e \u043e\u0442\u0441\u0447\u0451\u0442\u0430",
      "\u0938\u0938\u094d\u092a\u0947\u0902\u0921 \u0938\u094d\u0924\u0930 \u0938\u0947 "
      "\u0928\u0940\u091a\u0947, \u091a\u093e\u0930\u094d\u091c\u0930 \u0915\u0928\u0947\u0915"
      "\u094d\u091f \u0928 \u0939\u094b\u0928\u0947 \u092a\u0930 \u0938\u093f\u0938\u094d"
      "\u091f\u092e \u0925\u094b\u0921\u093c\u0940 \u0926\u0947\u0930 \u0915\u0940",
      "\ubc30\ud130\ub9ac\uac00 \uc77c\uc2dc \uc911\ub2e8 \uc218\uc900 \uc544\ub798\ub85c "
      "\ub0b4\ub824\uac00\uba74 \ucda9\uc804\uae30\uac00 \uc5f0\uacb0\ub418\uc5b4 "
      "\uc788\uc9c0 \uc54a\uc740 \uacbd\uc6b0",
  };
  for (const char* once : hints) {
    // Twice over, so that every script's hint is longer than its box.
    const std::string twice = std::string(once) + " " + once;
    const char* hint = twice.c_str();
    SoftwareCanvas canvas(412, 40);
    Element::Text t;
    t.text = hint;
    t.size = Length::px(12);
    t.ellipsis = true;
    const float box_left = 24, box_right = 24 + 364;
    draw_text_element(t, canvas, Rect{box_left, 0, 364, 40});
    float widest = 0;
    const DecodedText d = decode_utf8(hint);
    for (std::size_t i = 0; i < d.chars.size(); ++i)
      widest = std::max(
          widest,
          canvas.measure_text(
              std::string_view(hint).substr(d.offsets[i], d.offsets[i + 1] - d.offsets[i]), 12));
    const auto [lo, hi] = ink_columns(canvas);
    EXPECT_LE(static_cast<float>(hi), box_right) << hint;
    EXPECT_GE(static_cast<float>(hi), box_right - 2 * widest - 2) << hint;
  }
}

TEST(TextFieldFontSize, ResponsiveDefaultAndTextScale) {
  SoftwareCanvas phone(360, 640), square(1000, 1000), hidpi(720, 1280);
  hidpi.set_scale(2);
  EXPECT_NEAR(text_field_font_size(phone, std::nullopt), 16.0f * 360 / 412, 1e-4);
  EXPECT_NEAR(text_field_font_size(hidpi, std::nullopt), 16.0f * 360 / 412, 1e-4);
  EXPECT_FLOAT_EQ(text_field_font_size(square, std::nullopt), 24);
  EXPECT_FLOAT_EQ(text_field_font_size(hidpi, Length::percent_width(10)), 36);
  set_text_scale(1.5f);
  EXPECT_FLOAT_EQ(text_field_font_size(square, std::nullopt), 36);
  set_text_scale(1.0f);
}

TEST(RichTextLayout, LineFeedsForceBreaks) {
  SoftwareCanvas canvas(400, 40);
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a  b\nc", {"a b", "c"}},
      {"x\n\ny", {"x", "y"}},
      {"\nfirst", {"first"}},
      {"", {""}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(texts(rich_text_layout(c.text, canvas, std::nullopt, 16, 1000)), c.lines);
  const auto empty = rich_text_layout("", canvas, std::nullopt, 16, 1000);
  EXPECT_EQ(empty[0].offsets, std::vector<std::size_t>{0});
}

TEST(RichTextLayout, OffsetsAndLinkSlices) {
  SoftwareCanvas canvas(400, 40);
  const auto lines = rich_text_layout("one  two", canvas, std::nullopt, 16, 1000);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "one two");
  EXPECT_EQ(lines[0].offsets, (std::vector<std::size_t>{0, 1, 2, 5, 5, 6, 7, 8}));
  const auto second = rich_text_slice(lines[0], 5, 8);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->first, 3u);
  EXPECT_EQ(second->second, " two");
  EXPECT_FALSE(rich_text_slice(lines[0], 20, 30));
  // Narrow: the link on the second line does not touch the first.
  const auto narrow =
      rich_text_layout("one two", canvas, std::nullopt, 16, canvas.measure_text("one", 16));
  ASSERT_EQ(narrow.size(), 2u);
  EXPECT_FALSE(rich_text_slice(narrow[0], 4, 7));
  EXPECT_EQ(rich_text_slice(narrow[1], 4, 7)->second, "two");
}

}  // namespace
}  // namespace fenra
