// The real program under a private headless sway with the desktop's text size raised, on a
// phone's output or a tile narrower than the window asks for, with automatic time off: the Date &
// Time page's time picker shows every digit of its hour and of its minute whole, each field on its
// card, and the Apply button keeps the whole ink of its label, the descenders of "p", "p" and "y"
// too. At text size 2 on a phone 412 px wide, and at the largest text size, 3, on one 360 px
// wide, where the two fields must share their row (and tall enough that the page, its clock values
// each on a line of its own under its title, ends in the window), and on tiles 320 and 240 px
// wide, where the fields draw their digits smaller. First with the time the program loads from
// the clock, then with times typed into the fields whose digits are narrow (11:11, 17:17, 21:41,
// 14:47): each digit as wide and as tall as it is drawn free at the one size of both fields, the
// largest at which every value a field of a time holds (00 to 59) fits, none of it at the field's
// clip; and the hour's and the minute's digits at one height, which typing another time does not
// change. Where each widget lies, and what a field shows for a time, comes from the same view and
// layout code laid out in this process; what the program shows is read from the screenshot.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/state.h"
#include "canvas/text_scale.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "i18n.h"
#include "laid_out_view.h"
#include "program_fixture.h"
#include "software_render/software_canvas.h"
#include "support/tree_query.h"
#include "theme/fonts.h"
#include "ui/view.h"
#include "widget/text_edit/model.h"

namespace {

using namespace std::chrono_literals;
using test_support::RgbaImage;
namespace fs = std::filesystem;

struct Screen {
  const char* name;
  std::uint32_t width, height;
  float text_scale;
  const char* setting;  // what the desktop's text-size setting reads
};

void PrintTo(const Screen& s, std::ostream* os) {
  *os << s.name;
}

// A responsive size at the phone's width: sized on 412 px, held within 0.7 and 1.5 times.
float responsive(float base, const Screen& s) {
  const float side = static_cast<float>(std::min(s.width, s.height));
  return std::clamp(base * side / 412.0f, 0.7f * base, 1.5f * base);
}

// A canvas of this process that draws with the theme's fonts, as the program's window does.
std::unique_ptr<fenra::SoftwareCanvas> themed_canvas(std::uint32_t width, std::uint32_t height) {
  auto canvas = std::make_unique<fenra::SoftwareCanvas>(width, height);
  if (auto fonts = fenra::theme_fonts()) canvas->set_theme_fonts(std::move(fonts));
  return canvas;
}

// A field draws its text no nearer than this to its sides.
constexpr float kFieldInset = fenra::kFieldClipInset;

// Where the program lays out the hour or the minute field, and the text size it was given.
struct Field {
  std::string name;
  fenra::Rect rect;
  std::optional<fenra::Length> text_size;
};

// Where the program lays out the hour and minute fields and the Apply button: the page as it
// shows with automatic time off, laid out here at the same text scale.
struct Page {
  std::vector<Field> fields;
  std::optional<fenra::Rect> apply;
};

// The page with the editor's time at `hour`:`minute`. The clock rows above show a time of
// their own, whose digits do not move the page.
talvio::State page_state(std::uint8_t hour, std::uint8_t minute) {
  talvio::State state = e2e::manual_date_time_page();
  state.edit_time = talvio::EditTime{hour, minute, 0};
  return state;
}

Page laid_out_page(const Screen& screen) {
  e2e::draw_as_the_program_in_english(screen.text_scale);
  const fenra::Element tree = talvio::view(page_state(0, 0));
  const auto record = e2e::laid_out(tree, screen.width, screen.height);
  Page out;
  for (const auto* key : {"datetime.hour", "datetime.minute"}) {
    const std::string name = talvio::tr(key);
    std::optional<fenra::Length> size;
    for (const auto* f : tree::all<fenra::Element::TextField>(tree))
      if (f->label == name) size = f->text_size;
    for (const auto& r : record.hit_regions)
      if (r.accessible_name == name) out.fields.push_back({name, r.rect, size});
  }
  out.apply = e2e::region_sending(record.hit_regions, [](const talvio::Msg& m) {
    return std::holds_alternative<talvio::Msg::ApplyDateTime>(m.value);
  });
  fenra::set_text_scale(1);
  return out;
}

// The page as the program draws it with the editor's time at `hour`:`minute`.
RgbaImage drawn_page(const Screen& screen, std::uint8_t hour, std::uint8_t minute) {
  e2e::draw_as_the_program_in_english(screen.text_scale);
  fenra::FrameRecord record;
  auto image =
      e2e::drawn(talvio::view(page_state(hour, minute)), screen.width, screen.height, record);
  fenra::set_text_scale(1);
  return image;
}

// The size a field draws `text` at, as the program's window works it out.
float field_text_size(const Screen& screen, const Field& field, const std::string& text) {
  fenra::set_text_scale(screen.text_scale);
  const auto canvas = themed_canvas(screen.width, screen.height);
  const float size = fenra::single_line_font_size(*canvas, field.rect, text, false,
                                                  fenra::TextAlign::Center, field.text_size);
  fenra::set_text_scale(1);
  return size;
}

int difference(const unsigned char* p, const unsigned char* q) {
  return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
}

bool far_apart(const unsigned char* p, const unsigned char* q) {
  return difference(p, q) > 120;
}

bool inside(const RgbaImage& img, int x, int y) {
  return x >= 0 && y >= 0 && x < img.width && y < img.height;
}

// One run of ink columns: its columns and the rows its ink spans.
struct Glyph {
  int left, right, top, bottom;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// The runs of columns holding ink (pixels far from `bg`) within `area`, left to right; the part
// of the area outside the picture holds none.
std::vector<Glyph> ink_runs(const RgbaImage& img, int x0, int x1, int y0, int y1,
                            const unsigned char* bg) {
  std::vector<Glyph> runs;
  bool in_run = false;
  for (int x = std::max(x0, 0); x < std::min(x1, img.width); ++x) {
    int top = y1, bottom = -1;
    for (int y = std::max(y0, 0); y < std::min(y1, img.height); ++y)
      if (far_apart(img.at(x, y), bg)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    const bool has_ink = bottom >= 0;
    if (has_ink && !in_run) runs.push_back({x, x, top, bottom});
    if (has_ink) {
      auto& g = runs.back();
      g.right = x;
      g.top = std::min(g.top, top);
      g.bottom = std::max(g.bottom, bottom);
    }
    in_run = has_ink;
  }
  return runs;
}

// The runs of ink of a text drawn free at `size` in text-primary on the card's colour, as the
// screenshot's are read.
std::vector<Glyph> free_runs(const std::string& text, float size) {
  const int side = static_cast<int>(std::ceil(size * 4));
  const auto canvas =
      themed_canvas(static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side));
  const auto palette = fenra::active_palette();
  canvas->clear(palette.surface_alt);
  canvas->draw_text(text, palette.text_primary, size, size * 2, size);
  RgbaImage img;
  img.width = img.height = side;
  const auto px = canvas->pixels();
  img.pixels.assign(px.begin(), px.end());
  return ink_runs(img, 0, side, 0, side, img.at(0, 0));
}

// The rows a text's ink spans when drawn whole at `size`: for the digits the shortest of them,
// a digit drawn whole being at least this tall.
int ink_height(const std::string& text, float size) {
  constexpr int kSide = 400;
  const auto canvas = themed_canvas(kSide, kSide);
  canvas->clear(fenra::Color{0, 0, 0, 0});
  canvas->draw_text(text, fenra::Color{0, 0, 0, 1}, 20, 300, size);
  const auto px = canvas->pixels();
  int top = kSide, bottom = -1;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if (px[(static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4 + 3] > 60) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return bottom - top + 1;
}

int shortest_digit(float size) {
  int shortest = 1 << 20;
  for (char d = '0'; d <= '9'; ++d)
    shortest = std::min(shortest, ink_height(std::string(1, d), size));
  return shortest;
}

// The one size both fields draw their digits at, whatever they hold: the largest at which every
// value of a time's field, 00 to 59, fits either field.
float one_field_text_size(const Screen& screen, const std::vector<Field>& fields) {
  float one = 1e9f;
  for (const auto& f : fields)
    for (int v = 0; v < 60; ++v)
      one = std::min(one, field_text_size(screen, f, fmt::format("{:02}", v)));
  return one;
}

// Whether the screen shows `area` as `drawn` does.
bool shows(const RgbaImage& img, const RgbaImage& drawn, fenra::Rect area) {
  if (img.width != drawn.width || img.height != drawn.height) return false;
  const int x0 = std::max(static_cast<int>(area.x), 0);
  const int x1 = std::min(static_cast<int>(area.x + area.width), img.width);
  const int y0 = std::max(static_cast<int>(area.y), 0);
  const int y1 = std::min(static_cast<int>(area.y + area.height), img.height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (difference(img.at(x, y), drawn.at(x, y)) > 24) return false;
  return true;
}

std::uint32_t digit_key(char c) {
  return c == '0' ? KEY_0 : KEY_1 + static_cast<std::uint32_t>(c - '1');
}

class TimePickerTextScaleWindow : public ::testing::TestWithParam<Screen> {
 protected:
  void TearDown() override { fenra::set_text_scale(1); }
};

TEST_P(TimePickerTextScaleWindow, EveryDigitAndTheApplyLabelAreDrawnWhole) {
  const Screen screen = GetParam();
  e2e::Desktop desktop(
      {.pointer = true, .keyboard = true, .width = screen.width, .height = screen.height});
  ASSERT_TRUE(desktop.start());
  desktop.tools().install_script("gsettings", std::string("case \"$1 $3\" in\n"
                                                          "  \"monitor \"*) exec sleep 300 ;;\n"
                                                          "  \"get text-scaling-factor\") echo ") +
                                                  screen.setting +
                                                  " ;;\n"
                                                  "  *) exit 1 ;;\n"
                                                  "esac\n");
  // Automatic time is off: the page shows the manual editor with its time picker.
  desktop.tools().respond("timedatectl", {"show", "-p", "NTP", "--value"}, "no\n");
  const Page page = laid_out_page(screen);
  ASSERT_EQ(page.fields.size(), 2u) << "no hour and minute fields on the page";
  ASSERT_TRUE(page.apply) << "no Apply button on the page";
  ASSERT_LE(page.apply->y + page.apply->height, screen.height) << "Apply lies below the window";
  for (const auto& f : page.fields) {
    ASSERT_LE(f.rect.y + f.rect.height, screen.height) << f.name << " field lies below the window";
    ASSERT_TRUE(f.text_size) << f.name << " field has no text size";
  }
  const fenra::Rect hour = page.fields[0].rect, minute = page.fields[1].rect;
  // Whatever the clock's digits, both fields draw them at the one size.
  const float one = one_field_text_size(screen, page.fields);
  const int digit = shortest_digit(one);
  const int label = ink_height("Apply", responsive(16, screen) * screen.text_scale);

  // The last run ended on the Date & Time page, so this start opens it again.
  const fs::path state_dir = desktop.state_home() / "talvio-settings";
  fs::create_directories(state_dir);
  std::ofstream(state_dir / "state.bin") << "date_time";
  std::ofstream(state_dir / "session.json")
      << R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})";
  ASSERT_TRUE(desktop.launch({.env = {"FENRA_THEMES_DIR=" TALVIO_SOURCE_DIR "/themes"}}))
      << desktop.program().err();

  // The card's colour, between the two fields above the colon; nothing there takes a press.
  const int card_x = static_cast<int>((hour.x + hour.width + minute.x) / 2);
  const int card_y = static_cast<int>(hour.y) + 2;
  // Each field lies on the time picker's card (the card's colour at its corners) and shows two
  // runs of ink, each apart from the field's clip: as tall as a digit is at the one size of both
  // fields or, given the field's text, as wide and as tall as its digits drawn free at that size.
  // The runs of each field, left to right, go to `seen_runs` where given.
  auto digits_whole = [&](const RgbaImage& img, const std::vector<std::string>& texts, bool report,
                          std::vector<std::vector<Glyph>>* seen_runs = nullptr) {
    if (!inside(img, card_x, card_y)) return false;
    const unsigned char* card = img.at(card_x, card_y);
    bool all = true;
    for (std::size_t i = 0; i < page.fields.size(); ++i) {
      const Field& f = page.fields[i];
      const int left = static_cast<int>(f.rect.x + kFieldInset);
      const int right = static_cast<int>(f.rect.x + f.rect.width - kFieldInset) - 1;
      const int top = static_cast<int>(f.rect.y);
      const int bottom = static_cast<int>(f.rect.y + f.rect.height) - 1;
      bool ok = true;
      for (const int x :
           {static_cast<int>(f.rect.x) + 1, static_cast<int>(f.rect.x + f.rect.width) - 2})
        for (const int y : {top + 1, bottom - 1})
          ok = ok && inside(img, x, y) && !far_apart(img.at(x, y), card);
      const bool on_card = ok;
      const auto runs = ink_runs(img, left, right + 1, top, bottom + 1, card);
      if (seen_runs) seen_runs->push_back(runs);
      std::vector<Glyph> want;
      if (!texts.empty()) want = free_runs(texts[i], one);
      ok = ok && runs.size() == 2 && (texts.empty() || want.size() == runs.size());
      std::string seen, free;
      for (std::size_t k = 0; k < runs.size(); ++k) {
        const Glyph& g = runs[k];
        ok = ok && g.left > left && g.right < right && g.top > top && g.bottom < bottom;
        if (texts.empty()) {
          ok = ok && g.height() >= digit * 9 / 10;
        } else if (k < want.size()) {
          ok = ok && std::abs(g.width() - want[k].width()) <= 1 &&
               std::abs(g.height() - want[k].height()) <= 1;
        }
        seen += " [" + std::to_string(g.left) + ".." + std::to_string(g.right) + " x " +
                std::to_string(g.top) + ".." + std::to_string(g.bottom) + "]";
      }
      for (const Glyph& g : want)
        free += " " + std::to_string(g.width()) + "x" + std::to_string(g.height());
      if (report) {
        EXPECT_TRUE(ok) << f.name << " field at " << f.rect.x << "," << f.rect.y << " "
                        << f.rect.width << "x" << f.rect.height
                        << (on_card ? "" : " is not on its card;") << " shows ink" << seen
                        << " between its clip's columns " << left << ".." << right
                        << (texts.empty()
                                ? "; a whole digit is " + std::to_string(digit) + " px tall"
                                : "; \"" + texts[i] + "\" drawn free is" + free);
      }
      all = all && ok;
    }
    return all;
  };
  // The label's ink, taken against the button's fill above it, lies inside the button with a
  // clean row of fill below it, and is as tall as the label drawn whole. Only the rows between
  // the pill's outline and only the columns between its round ends are read.
  auto label_whole = [&](const RgbaImage& img, bool report) {
    const fenra::Rect b = *page.apply;
    const int y0 = static_cast<int>(std::ceil(b.y + 0.5f));
    const int y1 = static_cast<int>(std::floor(b.y + b.height - 0.5f));
    const int x0 = static_cast<int>(b.x + b.height / 2) + 1;
    const int x1 = static_cast<int>(b.x + b.width - b.height / 2) - 1;
    const int fill_x = static_cast<int>(b.x + b.width / 2);
    if (!inside(img, fill_x, y0 + 1)) return false;
    const unsigned char* fill = img.at(fill_x, y0 + 1);
    int top = 1 << 20, bottom = -1;
    for (const auto& g : ink_runs(img, x0, x1, y0, y1, fill)) {
      top = std::min(top, g.top);
      bottom = std::max(bottom, g.bottom);
    }
    const bool ok = bottom >= 0 && top > y0 && bottom < y1 - 1 && bottom - top + 1 >= label - 2;
    if (report) {
      EXPECT_TRUE(ok) << "the Apply button at " << b.x << "," << b.y << " " << b.width << "x"
                      << b.height << " shows its label's ink over rows " << top << ".." << bottom
                      << " of " << y0 << ".." << y1 - 1 << "; the label drawn whole is " << label
                      << " px tall";
    }
    return ok;
  };
  // The first screenshot within 30 s that `good` accepts, else the last one taken.
  auto wait_for = [&](const auto& good) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    std::optional<RgbaImage> last;
    while (std::chrono::steady_clock::now() < end) {
      last = desktop.shot();
      if (last && good(*last)) return std::pair{true, last};
      std::this_thread::sleep_for(100ms);
    }
    return std::pair{false, last};
  };

  // With the time the program loaded from the clock.
  {
    const auto [shown, last] = wait_for([&](const RgbaImage& img) {
      return digits_whole(img, {}, false) && label_whole(img, false);
    });
    if (!shown && last) {
      digits_whole(*last, {}, true);
      label_whole(*last, true);
    }
    ASSERT_TRUE(shown) << "the time picker and the Apply button never showed whole";
  }

  // Then with times typed into the fields: a click on a field, all of it selected, two digits
  // typed, and a click on the card between the fields, which leaves no field focused. The next
  // field is typed into once the screen shows the first as this process draws it, so that its
  // edit carries the time the first one set.
  struct Time {
    std::uint8_t hour, minute;
  };
  // The height of each "1", "4" and "7" shown, digits whose ink has flat ends (no round digit's
  // overshoot), with the time and the field that showed it.
  std::vector<std::pair<int, std::string>> flat_digit_heights;
  for (const Time t : {Time{11, 11}, Time{17, 17}, Time{21, 41}, Time{14, 47}}) {
    const std::vector<std::string> texts = {fmt::format("{:02}", t.hour),
                                            fmt::format("{:02}", t.minute)};
    const std::string when = texts[0] + ":" + texts[1] + ": ";
    const RgbaImage want = drawn_page(screen, t.hour, t.minute);
    for (std::size_t i = 0; i < page.fields.size(); ++i) {
      const fenra::Rect r = page.fields[i].rect;
      desktop.pointer().move_to(static_cast<std::uint32_t>(r.x + r.width / 2),
                                static_cast<std::uint32_t>(r.y + r.height / 2));
      desktop.pointer().click();
      desktop.pointer().sync();
      desktop.keyboard().ctrl_tap(KEY_A);
      for (const char c : texts[i]) desktop.keyboard().tap(digit_key(c));
      desktop.keyboard().sync();
      desktop.pointer().move_to(static_cast<std::uint32_t>(card_x),
                                static_cast<std::uint32_t>(card_y));
      desktop.pointer().click();
      desktop.pointer().sync();
      const auto [shown, last] =
          wait_for([&](const RgbaImage& img) { return shows(img, want, r); });
      ASSERT_TRUE(shown) << when << page.fields[i].name << " field never showed \"" << texts[i]
                         << "\"";
    }
    const auto [shown, last] = wait_for(
        [&](const RgbaImage& img) { return shows(img, want, hour) && shows(img, want, minute); });
    ASSERT_TRUE(shown) << when << "the time picker never showed the time typed";
    SCOPED_TRACE(when);
    std::vector<std::vector<Glyph>> runs;
    EXPECT_TRUE(digits_whole(*last, texts, true, &runs));
    for (std::size_t i = 0; i < runs.size() && i < texts.size(); ++i)
      for (std::size_t k = 0; k < runs[i].size() && k < texts[i].size(); ++k)
        if (std::string_view("147").find(texts[i][k]) != std::string_view::npos)
          flat_digit_heights.emplace_back(runs[i][k].height(),
                                          when + page.fields[i].name + " \"" + texts[i][k] + "\"");
  }
  // The hour's and the minute's digits stand at one height, whatever time they show.
  ASSERT_FALSE(flat_digit_heights.empty());
  const auto [shortest, tallest] =
      std::minmax_element(flat_digit_heights.begin(), flat_digit_heights.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; });
  EXPECT_LE(tallest->first - shortest->first, 1)
      << "the digits are drawn at more than one height: " << shortest->second << " is "
      << shortest->first << " px tall, " << tallest->second << " " << tallest->first << " px";
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

INSTANTIATE_TEST_SUITE_P(
    Phones, TimePickerTextScaleWindow,
    ::testing::Values(Screen{"phone_at_text_scale_2", 412, 915, 2, "2.0"},
                      Screen{"narrow_phone_at_text_scale_3", 360, 1100, 3, "3.0"},
                      // Narrower than the window asks: tiles of a tiling compositor.
                      Screen{"tile_of_320_at_text_scale_3", 320, 1800, 3, "3.0"},
                      Screen{"tile_of_240_at_text_scale_3", 240, 1800, 3, "3.0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
