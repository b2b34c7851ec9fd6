// The real program under a private headless sway with the desktop's text size raised, on a
// phone's output or a tile narrower than the window asks for, in a few languages, with automatic
// time off and the calendar opened by a click on the date row, then moved on month by month with
// the next-month arrow: each month's title is drawn in the room between the two month arrows and
// none of its ink falls in an arrow's whole box, with all the arrow draws when hovered, pressed or
// focused (where even its size before the text scale is too wide for that room, the month over
// the year, a word too wide alone drawn smaller), and every day number is drawn at one size
// (their digits are as tall as each other). The calendar's header on screen is what the same
// view draws in this process; where each widget lies comes from that drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/device_status.h"
#include "app/msg.h"
#include "app/state.h"
#include "fenra/time_entry.h"
#include "canvas/text_scale.h"
#include "draw/surface.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "i18n.h"
#include "laid_out_view.h"
#include "program_fixture.h"
#include "support/tree_query.h"
#include "ui/view.h"

namespace {

using namespace std::chrono_literals;
using test_support::RgbaImage;
namespace fs = std::filesystem;

// Phones' widths, and tiles narrower than the window asks for, the outputs tall enough that the
// whole month shows without scrolling.
struct Screen {
  const char* name;
  std::uint32_t width, height;
  float text_scale;
  const char* setting;  // what the desktop's text-size setting reads
  const char* language = "en";
};

void PrintTo(const Screen& s, std::ostream* os) {
  *os << s.name;
}

// The Date & Time page as the program shows it, drawn here, with its calendar on the month
// `months_ahead` after today's: with the calendar closed (where the date row that opens it lies),
// open, and open with its title drawn in no colour, the next-month arrow holding the keyboard
// focus when a click on it brought that month; where the month arrows, their whole boxes (all
// they draw when hovered, pressed or focused) and the days' cells lie in the open calendar, and
// where the title's ink is drawn.
struct Drawn {
  std::optional<fenra::Rect> date_row, previous, next;
  std::optional<fenra::Rect> previous_box, next_box;
  std::optional<fenra::Rect> title_ink;
  std::vector<fenra::Rect> days;
  RgbaImage closed, open, untitled;
  std::string title;
  std::string clock;  // the time the clock rows above show
  int months_ahead = -1;
};

// The date and time the page's clock rows show now, as the program writes them.
std::pair<std::string, std::string> clock_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char date[32], time[32];
  std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
  std::strftime(time, sizeof time, "%H:%M:%S", &tm);
  return {date, time};
}

RgbaImage draw_tree(const fenra::Element& tree, const Screen& screen, fenra::FrameRecord& record) {
  return e2e::drawn(tree, screen.width, screen.height, record);
}

// The smallest rectangle holding every pixel in which the two pictures differ at all; none when
// they are the same.
std::optional<fenra::Rect> difference_box(const RgbaImage& a, const RgbaImage& b) {
  int left = a.width, top = a.height, right = 0, bottom = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (std::memcmp(a.at(x, y), b.at(x, y), 4) != 0) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
  if (right <= left) return std::nullopt;
  return fenra::Rect{static_cast<float>(left), static_cast<float>(top),
                     static_cast<float>(right - left), static_cast<float>(bottom - top)};
}

fenra::Rect united(fenra::Rect a, std::optional<fenra::Rect> b) {
  if (!b) return a;
  const float left = std::min(a.x, b->x), top = std::min(a.y, b->y);
  const float right = std::max(a.x + a.width, b->x + b->width);
  const float bottom = std::max(a.y + a.height, b->y + b->height);
  return fenra::Rect{left, top, right - left, bottom - top};
}

Drawn draw_page(const Screen& screen, int months_ahead) {
  e2e::draw_as_the_program_in_english(screen.text_scale);
  fenra::set_current_locale(screen.language);
  talvio::State state = e2e::manual_date_time_page();
  // The clock rows as the program shows them now: where a row's value goes beside its title or
  // below it depends on the time's digits, and moves the calendar.
  std::tie(state.date_text, state.time_text) = clock_now();
  // Today's month, as the program loads it on entering the page, or one after it that the
  // next-month arrow brought.
  talvio::load_datetime_editor(state);
  const int month = state.calendar_month - 1 + months_ahead;
  state.calendar_year += month / 12;
  state.calendar_month = static_cast<std::uint8_t>(month % 12 + 1);
  Drawn out;
  out.clock = state.date_text + " " + state.time_text;
  out.months_ahead = months_ahead;
  fenra::FrameRecord closed;
  out.closed = draw_tree(talvio::view(state), screen, closed);
  out.date_row = e2e::region_sending(closed.hit_regions, [](const talvio::Msg& m) {
    return std::holds_alternative<talvio::Msg::ToggleDatePicker>(m.value);
  });

  state.date_picker_open = true;
  fenra::Element tree = talvio::view(state);
  fenra::FrameRecord plain;
  const RgbaImage at_rest = draw_tree(tree, screen, plain);
  std::optional<std::uint64_t> previous_index, next_index;
  for (const auto& r : plain.hit_regions) {
    if (r.accessible_name == talvio::tr("datetime.previous_month")) {
      out.previous = r.rect;
      previous_index = r.widget_index;
    }
    if (r.accessible_name == talvio::tr("datetime.next_month")) {
      out.next = r.rect;
      next_index = r.widget_index;
    }
    const auto* msg = talvio::from_message(fenra::outcome_message(r.interaction));
    if (msg && std::holds_alternative<talvio::Msg::SetDate>(msg->value)) out.days.push_back(r.rect);
  }
  // An arrow's whole box: its own, and wherever hovering or focusing it changes what is drawn.
  const auto whole_box = [&](fenra::Rect arrow, std::uint64_t index) {
    fenra::FrameRecord hovered, focused;
    hovered.hovered = index;
    focused.focused = index;
    return united(united(arrow, difference_box(draw_tree(tree, screen, hovered), at_rest)),
                  difference_box(draw_tree(tree, screen, focused), at_rest));
  };
  if (out.previous) out.previous_box = whole_box(*out.previous, *previous_index);
  if (out.next) out.next_box = whole_box(*out.next, *next_index);
  // A click on the next-month arrow leaves it the keyboard focus.
  const auto as_shown = [&] {
    fenra::FrameRecord record;
    if (months_ahead > 0) record.focused = next_index;
    return draw_tree(tree, screen, record);
  };
  out.open = as_shown();

  out.title = fenra::month_label(state.calendar_month) + " " + std::to_string(state.calendar_year);
  for (const fenra::Element* e : tree::walk(tree))
    if (const auto* t = e->as<fenra::Element::Text>(); t && t->text == out.title)
      // Drawn in no colour, the title keeps its place and its lines. The tree is this
      // function's own.
      const_cast<fenra::Element::Text*>(t)->color = fenra::Color{0, 0, 0, 0};
  out.untitled = as_shown();
  out.title_ink = difference_box(out.open, out.untitled);
  fenra::set_text_scale(1);
  fenra::set_current_locale("en");
  return out;
}

int difference(const unsigned char* p, const unsigned char* q) {
  return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
}

bool far_apart(const unsigned char* p, const unsigned char* q) {
  return difference(p, q) > 120;
}

// The rows of `area` holding ink: pixels far from `bg`.
// The pixels of `area` that lie in the picture: columns [x0, x1), rows [y0, y1).
struct Pixels {
  int x0, x1, y0, y1;
};
Pixels pixels_of(const RgbaImage& img, fenra::Rect area) {
  return {std::max(static_cast<int>(area.x), 0),
          std::min(static_cast<int>(area.x + area.width), img.width),
          std::max(static_cast<int>(area.y), 0),
          std::min(static_cast<int>(area.y + area.height), img.height)};
}

struct Ink {
  int top = 1 << 20, bottom = -1;
};
Ink ink_in(const RgbaImage& img, fenra::Rect area, const unsigned char* bg) {
  Ink ink;
  const auto [x0, x1, y0, y1] = pixels_of(img, area);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (far_apart(img.at(x, y), bg)) {
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

class CalendarTextScaleWindow : public ::testing::TestWithParam<Screen> {
 protected:
  void TearDown() override {
    fenra::set_text_scale(1);
    fenra::set_current_locale("en");
  }
};

// A whole year of titles, whichever month the calendar opens on.
constexpr int kMonths = 12;

TEST_P(CalendarTextScaleWindow, EachMonthsTitleKeepsClearOfTheArrowsAndItsDaysShareOneSize) {
  const Screen screen = GetParam();
  e2e::Desktop desktop({.pointer = true, .width = screen.width, .height = screen.height});
  ASSERT_TRUE(desktop.start());
  desktop.tools().install_script("gsettings", std::string("case \"$1 $3\" in\n"
                                                          "  \"monitor \"*) exec sleep 300 ;;\n"
                                                          "  \"get text-scaling-factor\") echo ") +
                                                  screen.setting +
                                                  " ;;\n"
                                                  "  *) exit 1 ;;\n"
                                                  "esac\n");
  // Automatic time is off: the page shows the manual editor with its date row.
  desktop.tools().respond("timedatectl", {"show", "-p", "NTP", "--value"}, "no\n");
  const fs::path config = desktop.home() / ".config/talvio";
  fs::create_directories(config);
  std::ofstream(config / "settings.toml") << "language=" << screen.language << "\n";
  Drawn want;

  // The last run ended on the Date & Time page, so this start opens it again.
  const fs::path state_dir = desktop.state_home() / "talvio-settings";
  fs::create_directories(state_dir);
  std::ofstream(state_dir / "state.bin") << "date_time";
  std::ofstream(state_dir / "session.json")
      << R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})";
  ASSERT_TRUE(desktop.launch({.env = {"FENRA_THEMES_DIR=" TALVIO_SOURCE_DIR "/themes"}}))
      << desktop.program().err();

  // Whether the screen shows `area` as `drawn` does.
  auto shows = [](const RgbaImage& img, const RgbaImage& drawn, fenra::Rect area) {
    if (img.width != drawn.width || img.height != drawn.height) return false;
    const auto [x0, x1, y0, y1] = pixels_of(img, area);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (difference(img.at(x, y), drawn.at(x, y)) > 24) return false;
    return true;
  };
  // The calendar's header: the arrows' whole boxes and the title's ink.
  auto header_of = [](const Drawn& d) {
    return united(united(*d.previous_box, d.next_box), d.title_ink);
  };
  auto click = [&](fenra::Rect r) {
    desktop.pointer().move_to(static_cast<std::uint32_t>(r.x + r.width / 2),
                              static_cast<std::uint32_t>(r.y + r.height / 2));
    desktop.pointer().click();
    desktop.pointer().move_to(0, 0);
    desktop.pointer().sync();
  };
  // Waits until the screen shows the calendar on `month` as drawn here, the page drawn again
  // whenever its clock has moved on. Before the calendar is open, a click on the date row opens
  // it once the page shows that row; the pointer then waits at the window's corner, away from
  // the calendar.
  desktop.pointer().move_to(0, 0);
  desktop.pointer().sync();
  bool opened = false;
  std::optional<RgbaImage> shot;
  auto show_month = [&](int month) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
      const auto [date, time] = clock_now();
      if (want.months_ahead != month || want.clock != date + " " + time)
        want = draw_page(screen, month);
      if (!want.date_row || !want.previous_box || !want.next_box || !want.title_ink) return false;
      shot = desktop.shot();
      if (shot && !opened && shows(*shot, want.closed, *want.date_row)) {
        click(*want.date_row);
        opened = true;
      }
      if (shot && opened && shows(*shot, want.open, header_of(want))) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  };

  for (int month = 0; month < kMonths; ++month) {
    const bool shown = show_month(month);
    ASSERT_TRUE(want.date_row) << "no date row on the page";
    ASSERT_TRUE(opened) << "the date row never showed";
    const std::string where = want.title + ": ";
    ASSERT_TRUE(want.previous_box && want.next_box) << where << "no month arrows in the calendar";
    ASSERT_TRUE(want.title_ink) << where << "no title drawn";
    ASSERT_TRUE(shown) << where << "the calendar's header never showed as drawn here";
    ASSERT_GE(want.days.size(), 28u) << where << "no days in the calendar";
    const fenra::Rect last_day = *std::max_element(
        want.days.begin(), want.days.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    ASSERT_LE(last_day.y + last_day.height, screen.height) << where << "the days lie below";
    const fenra::Rect header = header_of(want);

    // The title's ink on screen: what differs from the page drawn without it. It lies between
    // the arrows' whole boxes, none of it in either.
    const fenra::Rect previous = *want.previous_box, next = *want.next_box;
    const int room_left = static_cast<int>(previous.x + previous.width);
    const int room_right = static_cast<int>(next.x);
    int ink_left = screen.width, ink_right = -1, in_previous = 0, in_next = 0;
    const auto inside = [](fenra::Rect r, int x, int y) {
      return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    };
    for (int y = static_cast<int>(header.y); y < static_cast<int>(header.y + header.height); ++y)
      for (int x = static_cast<int>(header.x); x < static_cast<int>(header.x + header.width); ++x)
        if (difference(shot->at(x, y), want.untitled.at(x, y)) > 24) {
          ink_left = std::min(ink_left, x);
          ink_right = std::max(ink_right, x);
          in_previous += inside(previous, x, y);
          in_next += inside(next, x, y);
        }
    ASSERT_GE(ink_right, 0) << where << "no title on screen";
    const std::string ink = "the title's ink spans x " + std::to_string(ink_left) + ".." +
                            std::to_string(ink_right) + ", the room between the arrows x " +
                            std::to_string(room_left) + ".." + std::to_string(room_right - 1);
    EXPECT_EQ(in_previous, 0) << where << in_previous
                              << " pixels of the title fall in the previous arrow's box; " << ink;
    EXPECT_EQ(in_next, 0) << where << in_next
                          << " pixels of the title fall in the next arrow's box; " << ink;
    EXPECT_GE(ink_left, room_left) << where << ink;
    EXPECT_LT(ink_right, room_right) << where << ink;

    // Each day's digits are as tall as every other's, a round digit's overshoot aside: taken in
    // the cells on the card's own colour (the chosen day's is a colour of its own).
    const unsigned char* card = want.untitled.at(room_left, static_cast<int>(header.y));
    int shortest = 1 << 20, tallest = -1;
    std::size_t plain = 0;
    for (const auto& day : want.days) {
      if (far_apart(shot->at(static_cast<int>(day.x + day.width / 2), static_cast<int>(day.y) + 1),
                    card))
        continue;
      ++plain;
      const Ink digits = ink_in(*shot, day, card);
      ASSERT_GE(digits.bottom, 0) << where << "a day at " << day.x << "," << day.y
                                  << " shows no number";
      shortest = std::min(shortest, digits.bottom - digits.top + 1);
      tallest = std::max(tallest, digits.bottom - digits.top + 1);
    }
    ASSERT_GE(plain, 26u) << where << "the days are not on the card";
    EXPECT_LE(tallest - shortest, 2)
        << where << "the days' digits are " << shortest << " to " << tallest << " px tall";

    // The next month, clicked where the arrow is now.
    if (month + 1 < kMonths) {
      ASSERT_TRUE(show_month(month)) << where << "the calendar's header moved away";
      click(*want.next);
    }
  }
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

INSTANTIATE_TEST_SUITE_P(
    Phones, CalendarTextScaleWindow,
    ::testing::Values(Screen{"phone_at_text_scale_2_5", 412, 1800, 2.5f, "2.5"},
                      Screen{"narrow_phone_at_text_scale_3", 360, 1800, 3, "3.0"},
                      // Narrower than the window asks: tiles of a tiling compositor, in
                      // languages whose months are long words.
                      Screen{"tile_of_320_at_text_scale_3", 320, 1800, 3, "3.0"},
                      Screen{"tile_of_240_at_text_scale_3", 240, 1800, 3, "3.0"},
                      Screen{"spanish_tile_of_320_at_text_scale_3", 320, 1800, 3, "3.0", "es"},
                      Screen{"spanish_tile_of_240_at_text_scale_3", 240, 1800, 3, "3.0", "es"},
                      Screen{"russian_tile_of_320_at_text_scale_3", 320, 1800, 3, "3.0", "ru"},
                      Screen{"russian_tile_of_240_at_text_scale_3", 240, 1800, 3, "3.0", "ru"},
                      Screen{"german_tile_of_320_at_text_scale_3", 320, 1800, 3, "3.0", "de"},
                      Screen{"german_tile_of_240_at_text_scale_3", 240, 1800, 3, "3.0", "de"},
                      // At the desktop's own text size the title is too wide for a 240-px tile
                      // too.
                      Screen{"spanish_tile_of_240_at_text_scale_1", 240, 1800, 1, "1.0", "es"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
