// The settings row's placement: a value too long to share the title's line goes whole under it, a
// wrapped subtitle and a title that carries a value are shown whole on the lines the row grows
// for, and a raised text scale makes the row as tall as its texts need.
#include "widget/list_item.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "layout/layout.h"
#include "canvas/text_scale.h"
#include "layout/measure.h"
#include "software_render/software_canvas.h"
#include "toolkit/widget/fixed_canvas.h"
#include "toolkit/widget/text_scale_for.h"
#include "widget/text.h"

namespace fenra {
namespace {

// At 412 px the row's inset is 16 and its gap 12: title and value share 412 - 32 - 12 = 368 px
// on one line, the title keeping its width (half of it when both are long). A value that does
// not fit what the title leaves is never shortened: it goes whole under the title, on lines of
// the row's whole text width (380 px, 38 characters), and the row grows for them.
TEST(ListItemLayout, AValueTooLongBesideTheTitleGoesWholeUnderIt) {
  struct Case {
    const char* what;
    std::string title, detail;
    std::vector<std::string> value_lines;  // none: beside the title
  };
  const std::string operator_name(66, 'o'), long_title(30, 't'), long_value(30, 'v');
  const Case cases[] = {
      {"both fit", "Operator", "Telia", {}},
      {"a long value beside a short title",
       "Operator",
       operator_name,
       {std::string(38, 'o'), std::string(28, 'o')}},
      {"both long", long_title, long_value, {long_value}},
      {"a zone wider than the title leaves",
       "Time zone",
       "America/Argentina/ComodRivadavia",
       {"America/Argentina/ComodRivadavia"}},
  };
  for (const auto& c : cases) {
    FixedCanvas canvas(412, 800);
    Element::ListItem item;
    item.title = c.title;
    item.detail = c.detail;
    const float h = measure_element(Element(item), canvas, 412).second;
    const float line = text_line_metrics(canvas, canvas.responsive_font_size(14)).line_height;
    EXPECT_FLOAT_EQ(h, 56 + line * static_cast<float>(c.value_lines.size())) << c.what;
    draw_list_item(item, canvas, Rect{0, 0, 412, h}, WidgetFlags{});
    ASSERT_EQ(canvas.texts.size(), 1 + std::max<std::size_t>(c.value_lines.size(), 1)) << c.what;
    const auto& title = canvas.texts[0];
    EXPECT_EQ(title.text, c.title) << c.what;
    EXPECT_EQ(title.x, 16.0f) << c.what;
    if (c.value_lines.empty()) {
      // Side by side within the row, the value ending at the inset.
      const auto& detail = canvas.texts[1];
      EXPECT_EQ(detail.text, c.detail) << c.what;
      EXPECT_LE(title.right() + 12, detail.x) << c.what;
      EXPECT_EQ(detail.right(), 396.0f) << c.what;
      continue;
    }
    // Under the title, where it starts, one line after another, all inside the row.
    float above = title.y;
    for (std::size_t i = 0; i < c.value_lines.size(); ++i) {
      const auto& l = canvas.texts[1 + i];
      EXPECT_EQ(l.text, c.value_lines[i]) << c.what;
      EXPECT_EQ(l.x, 16.0f) << c.what;
      EXPECT_LE(l.right(), 396.0f) << c.what;
      EXPECT_GT(l.y, above) << c.what;
      above = l.y;
    }
    EXPECT_LE(above, h) << c.what;
  }
}

TEST(ListItemLayout, AWrappedSubtitleIsShownWholeAndTheRowGrowsForIt) {
  FixedCanvas canvas(412, 800);
  Element::ListItem item;
  item.title = "File";
  // 380 px of room: 38 characters to a line.
  item.subtitle = "/usr/share/fenra/themes/default/branding/wallpapers/light.png";
  const float line = text_line_metrics(canvas, 13).line_height;
  EXPECT_EQ(measure_element(Element(item), canvas, 412), std::make_pair(412.0f, 68.0f));
  item.wrap_subtitle = true;
  const auto [w, h] = measure_element(Element(item), canvas, 412);
  EXPECT_EQ(w, 412.0f);
  EXPECT_FLOAT_EQ(h, 68.0f + line);
  draw_list_item(item, canvas, Rect{0, 0, 412, h}, WidgetFlags{});
  ASSERT_EQ(canvas.texts.size(), 3u);
  EXPECT_EQ(canvas.texts[0].text, "File");
  EXPECT_EQ(canvas.texts[1].text, "/usr/share/fenra/themes/default/");
  EXPECT_EQ(canvas.texts[2].text, "branding/wallpapers/light.png");
  // Title and first line where a one-line row has them; the next line below the first.
  EXPECT_FLOAT_EQ(canvas.texts[0].y, 0.35f * 68 + 0.3f * 16);
  EXPECT_FLOAT_EQ(canvas.texts[1].y, 0.62f * 68 + 0.3f * 13);
  EXPECT_FLOAT_EQ(canvas.texts[2].y, canvas.texts[1].y + line);
  EXPECT_LE(canvas.texts[2].y, h);
}

// At 412 px the title has 380 px, 38 characters: a title that carries a value is shown whole on
// the lines the row grows for, one that does not ends in dots.
TEST(ListItemLayout, ATitleCarryingAValueIsShownWholeAndTheRowGrowsForIt) {
  FixedCanvas canvas(412, 800);
  Element::ListItem item;
  const std::string name(34, 'b');
  item.title = name + " (100 %)";
  const float line = text_line_metrics(canvas, 16).line_height;
  EXPECT_EQ(measure_element(Element(item), canvas, 412), std::make_pair(412.0f, 56.0f));
  draw_list_item(item, canvas, Rect{0, 0, 412, 56}, WidgetFlags{});
  ASSERT_EQ(canvas.texts.size(), 1u);
  EXPECT_NE(canvas.texts[0].text, item.title);

  item.title_is_value = true;
  canvas.texts.clear();
  const auto [w, h] = measure_element(Element(item), canvas, 412);
  EXPECT_EQ(w, 412.0f);
  EXPECT_FLOAT_EQ(h, 56.0f + line);
  draw_list_item(item, canvas, Rect{0, 0, 412, h}, WidgetFlags{});
  ASSERT_EQ(canvas.texts.size(), 2u);
  EXPECT_EQ(canvas.texts[0].text, name);
  EXPECT_EQ(canvas.texts[1].text, "(100 %)");
  EXPECT_FLOAT_EQ(canvas.texts[1].y, canvas.texts[0].y + line);
  EXPECT_GE(canvas.texts[0].y - text_line_metrics(canvas, 16).ascent, 0.0f);
  EXPECT_LE(canvas.texts[1].y, h);
}

// A title and its subtitle at text scales 1, 1.5 and 2, at buffer scales 1 and 2, laid out as
// the window lays out a page: at text scale 1 the row keeps its 56 or 68 px and its proportions;
// above it a row with a subtitle grows, and each line (ascent down to the next line's advance)
// stays inside the row, the title's above the subtitle's. The walk places the row, and records
// its hit region, at the measured height.
TEST(ListItemLayout, RowsGrowWithTheTextScaleAndKeepTheirLinesApart) {
  struct Case {
    float text_scale;
    float buffer_scale;
    bool subtitle, wrap;
  };
  std::vector<Case> cases;
  for (float t : {1.0f, 1.5f, 2.0f})
    for (float k : {1.0f, 2.0f})
      for (auto [subtitle, wrap] : {std::pair{false, false}, {true, false}, {true, true}})
        cases.push_back({t, k, subtitle, wrap});
  for (const auto& c : cases) {
    const std::string what = "text scale " + std::to_string(c.text_scale) + ", buffer scale " +
                             std::to_string(c.buffer_scale) + (c.subtitle ? ", subtitle" : "") +
                             (c.wrap ? " wrapped" : "");
    set_text_scale(c.text_scale);
    const float k = c.buffer_scale;
    FixedCanvas canvas(static_cast<std::uint32_t>(412 * k), static_cast<std::uint32_t>(915 * k));
    canvas.set_scale(k);
    Element::ListItem item;
    item.title = "Apartment 04 guest network 5 GHz";
    if (c.subtitle) item.subtitle = "Secured";
    if (c.wrap) item.subtitle = std::string(60, 's');
    item.wrap_subtitle = c.wrap;
    const float width = 412 * k;
    const float h = measure_element(Element(item), canvas, width).second;

    const ListItemLayout at = list_item_layout(item, canvas, Rect{0, 0, width, h});
    const auto title = text_line_metrics(canvas, at.title_size);
    const auto sub = text_line_metrics(canvas, at.subtitle_size);
    const float one_line = (c.subtitle ? 68 : 56) * k;
    // A wrapped subtitle's lines beyond its first, each as tall as its size makes it (a word too
    // wide for the line is set smaller).
    float wrapped = 0;
    if (c.wrap) {
      for (const auto& l : at.subtitle_lines)
        wrapped += text_line_metrics(canvas, l.size).line_height;
      wrapped -= sub.line_height;
    }
    if (c.text_scale == 1) {
      EXPECT_FLOAT_EQ(h, one_line + wrapped) << what;
      EXPECT_FLOAT_EQ(at.title_baseline, c.subtitle ? 0.35f * one_line + 0.3f * at.title_size
                                                    : (at.title_size + h) / 2 - 2)
          << what;
    } else if (c.subtitle) {
      EXPECT_GT(h, one_line + wrapped) << what;
    }
    const float title_top = at.title_baseline - title.ascent;
    EXPECT_GE(title_top, 0) << what;
    float bottom = title_top + title.line_height;
    ASSERT_EQ(at.subtitle_baselines.size(), at.subtitle_lines.size()) << what;
    for (std::size_t i = 0; i < at.subtitle_baselines.size(); ++i) {
      const auto line = text_line_metrics(canvas, at.subtitle_lines[i].size);
      EXPECT_GE(at.subtitle_baselines[i] - line.ascent, bottom - 0.01f) << what;
      bottom = at.subtitle_baselines[i] - line.ascent + line.line_height;
    }
    EXPECT_LE(bottom, h + 0.01f) << what;

    Element::Column page;
    page.children.emplace_back(item);
    page.children.emplace_back(item);
    DrawState st;
    draw_layout(Element(page), canvas, Rect{0, 0, width, 915 * k}, st, 0);
    ASSERT_EQ(st.hit_regions.size(), 2u) << what;
    EXPECT_FLOAT_EQ(st.hit_regions[0].rect.height, h) << what;
    EXPECT_FLOAT_EQ(st.hit_regions[1].rect.y, h) << what;
  }
  set_text_scale(1);
}

// A clock's reading, drawn in the font whose digits are not all as wide, at every width from a
// narrow tile to a phone and at text scales 1 to 3: whatever its digits, the value stays on the
// same side of the title (beside it or under it), in the same place, and the row keeps its
// height, so nothing under it moves as the clock goes on. The value is drawn whole, its own
// digits.
TEST(ListItemLayout, AReadingWhoseDigitsChangeKeepsItsPlaceAndTheRowItsHeight) {
  std::vector<std::string> readings = {"13:06:42", "11:17:41", "20:48:09"};
  for (char d = '0'; d <= '9'; ++d) readings.push_back(std::string{d, d, ':', d, d, ':', d, d});
  std::string moved;
  for (const float text_scale : {1.0f, 2.0f, 3.0f}) {
    const TextScaleFor scale(text_scale);
    for (std::uint32_t width = 200; width <= 420; width += 4) {
      SoftwareCanvas canvas(width, 800);
      struct Placed {
        float height;
        bool beside;
        float y;
      };
      std::optional<Placed> first;
      for (const auto& reading : readings) {
        Element::ListItem item;
        item.title = "Time";
        item.detail = reading;
        item.inset = Length::px(8);
        item.detail_digits_change = true;
        const float w = static_cast<float>(width);
        const float h = measure_element(Element(item), canvas, w).second;
        const ListItemLayout at = list_item_layout(item, canvas, Rect{0, 0, w, h});
        std::string drawn;
        if (at.detail) drawn = at.detail->second;
        for (const auto& l : at.detail_lines) drawn += l.text;
        ASSERT_EQ(drawn, reading) << width << " px, text scale " << text_scale;
        const Placed here{h, at.detail.has_value(),
                          at.detail ? at.title_baseline : at.detail_baselines.front()};
        if (!first) {
          first = here;
        } else if (here.height != first->height || here.beside != first->beside ||
                   here.y != first->y) {
          moved += "\"" + reading + "\" at " + std::to_string(width) + " px, text scale " +
                   std::to_string(text_scale) + ": " + (here.beside ? "beside" : "under") +
                   " the title, row " + std::to_string(here.height) + " px; \"" + readings[0] +
                   "\" " + (first->beside ? "beside" : "under") + ", row " +
                   std::to_string(first->height) + " px\n";
        }
      }
    }
  }
  EXPECT_TRUE(moved.empty()) << moved;
}

}  // namespace
}  // namespace fenra
