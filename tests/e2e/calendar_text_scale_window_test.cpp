// The real program under a private headless sway with the desktop's text size raised, on a
// phone's output, with automatic time off and the calendar opened by a click on the date row:
// the month title is drawn in the room between the two month arrows (where even its size before
// the text scale is too wide for that room, the month over the year), each arrow's place shows
// its arrow alone, and every day number is drawn at one size (their digits are as tall as each
// other). The calendar's header on screen is what the same view draws in this process, where
// the title is the month and year whole. Where each widget lies comes from that drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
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
#include "support/discarding_presenter.h"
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
};

void PrintTo(const Screen& s, std::ostream* os) {
  *os << s.name;
}

// The Date & Time page as the program shows it, drawn here: with the calendar closed (where the
// date row that opens it lies), open, and open with its title drawn in no colour; where the month
// arrows and the days' cells lie in the open calendar.
struct Drawn {
  std::optional<fenra::Rect> date_row, previous, next;
  std::vector<fenra::Rect> days;
  RgbaImage closed, open, untitled;
};

RgbaImage draw_tree(const fenra::Element& tree, const Screen& screen, fenra::FrameRecord& record) {
  fenra::SurfaceFrameInput in;
  in.width = screen.width;
  in.height = screen.height;
  in.force_full = true;
  in.clear = fenra::active_palette().bg_page;  // as the program clears its window
  std::shared_ptr<fenra::Canvas> canvas;
  test_support::DiscardingPresenter presenter;
  fenra::draw_surface(in, canvas, record, tree, presenter);
  RgbaImage image;
  image.width = static_cast<int>(screen.width);
  image.height = static_cast<int>(screen.height);
  image.pixels.assign(presenter.bytes.begin(), presenter.bytes.end());
  return image;
}

Drawn draw_page(const Screen& screen) {
  e2e::draw_as_the_program_in_english(screen.text_scale);
  talvio::State state = e2e::manual_date_time_page();
  // Today's month, as the program loads it on entering the page.
  talvio::load_datetime_editor(state);
  Drawn out;
  fenra::FrameRecord closed;
  out.closed = draw_tree(talvio::view(state), screen, closed);
  out.date_row = e2e::region_sending(closed.hit_regions, [](const talvio::Msg& m) {
    return std::holds_alternative<talvio::Msg::ToggleDatePicker>(m.value);
  });

  state.date_picker_open = true;
  fenra::Element tree = talvio::view(state);
  fenra::FrameRecord open;
  out.open = draw_tree(tree, screen, open);
  for (const auto& r : open.hit_regions) {
    if (r.accessible_name == talvio::tr("datetime.previous_month")) out.previous = r.rect;
    if (r.accessible_name == talvio::tr("datetime.next_month")) out.next = r.rect;
    const auto* msg = talvio::from_message(fenra::outcome_message(r.interaction));
    if (msg && std::holds_alternative<talvio::Msg::SetDate>(msg->value)) out.days.push_back(r.rect);
  }
  const std::string title =
      fenra::month_label(state.calendar_month) + " " + std::to_string(state.calendar_year);
  for (const fenra::Element* e : tree::walk(tree))
    if (const auto* t = e->as<fenra::Element::Text>(); t && t->text == title)
      // Drawn in no colour, the title keeps its place and its lines. The tree is this
      // function's own.
      const_cast<fenra::Element::Text*>(t)->color = fenra::Color{0, 0, 0, 0};
  fenra::FrameRecord untitled;
  out.untitled = draw_tree(tree, screen, untitled);
  fenra::set_text_scale(1);
  return out;
}

int difference(const unsigned char* p, const unsigned char* q) {
  return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
}

bool far_apart(const unsigned char* p, const unsigned char* q) {
  return difference(p, q) > 120;
}

// The columns of `area` holding ink (pixels far from `bg`), in runs left to right, with the
// rows the ink of all of them spans.
struct Ink {
  std::vector<std::pair<int, int>> runs;
  int top = 1 << 20, bottom = -1;
};
Ink ink_in(const RgbaImage& img, fenra::Rect area, const unsigned char* bg) {
  Ink ink;
  bool in_run = false;
  const int x0 = std::max(static_cast<int>(area.x), 0);
  const int x1 = std::min(static_cast<int>(area.x + area.width), img.width);
  const int y0 = std::max(static_cast<int>(area.y), 0);
  const int y1 = std::min(static_cast<int>(area.y + area.height), img.height);
  for (int x = x0; x < x1; ++x) {
    bool has = false;
    for (int y = y0; y < y1; ++y)
      if (far_apart(img.at(x, y), bg)) {
        has = true;
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
    if (has && !in_run) ink.runs.push_back({x, x});
    if (has) ink.runs.back().second = x;
    in_run = has;
  }
  return ink;
}

class CalendarTextScaleWindow : public ::testing::TestWithParam<Screen> {};

TEST_P(CalendarTextScaleWindow, TheTitleLiesBetweenTheArrowsAndTheDaysShareOneSize) {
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
  const Drawn want = draw_page(screen);
  ASSERT_TRUE(want.date_row) << "no date row on the page";
  ASSERT_TRUE(want.previous && want.next) << "no month arrows in the calendar";
  ASSERT_GE(want.days.size(), 28u) << "no days in the calendar";
  const fenra::Rect previous = *want.previous, next = *want.next;
  // The calendar's header: the rows of the arrows, from the first arrow to the second.
  const fenra::Rect header{previous.x, previous.y, next.x + next.width - previous.x,
                           previous.height};
  const fenra::Rect between{previous.x + previous.width, header.y,
                            next.x - previous.x - previous.width, header.height};
  const fenra::Rect last_day = *std::max_element(
      want.days.begin(), want.days.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
  ASSERT_LE(last_day.y + last_day.height, screen.height) << "the days lie below the window";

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
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height); ++y)
      for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x)
        if (difference(img.at(x, y), drawn.at(x, y)) > 24) return false;
    return true;
  };
  // Once the page shows its date row, a click on it opens the calendar; the pointer then waits
  // at the window's corner, away from both.
  desktop.pointer().move_to(0, 0);
  desktop.pointer().sync();
  const fenra::Rect row = *want.date_row;
  const auto end = std::chrono::steady_clock::now() + 30s;
  std::optional<RgbaImage> shot;
  bool clicked = false, open = false;
  while (!open && std::chrono::steady_clock::now() < end) {
    shot = desktop.shot();
    if (shot && !clicked && shows(*shot, want.closed, row)) {
      desktop.pointer().move_to(static_cast<std::uint32_t>(row.x + row.width / 2),
                                static_cast<std::uint32_t>(row.y + row.height / 2));
      desktop.pointer().click();
      desktop.pointer().move_to(0, 0);
      desktop.pointer().sync();
      clicked = true;
    }
    open = shot && shows(*shot, want.open, header);
    if (!open) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(clicked) << "the date row never showed";
  ASSERT_TRUE(open) << "the calendar's header never showed as drawn here";

  // The card's colour, taken at the header's first row between the arrows.
  const unsigned char* card =
      shot->at(static_cast<int>(between.x + between.width / 2), static_cast<int>(between.y) + 1);
  const Ink title = ink_in(*shot, between, card);
  ASSERT_FALSE(title.runs.empty()) << "no title between the arrows";
  EXPECT_GT(title.runs.front().first, static_cast<int>(between.x))
      << "the title reaches the previous arrow";
  EXPECT_LT(title.runs.back().second, static_cast<int>(between.x + between.width) - 1)
      << "the title reaches the next arrow";
  // Each arrow's place shows what it shows with no title at all: the arrow alone.
  for (const auto& [name, arrow] : {std::pair{"previous", previous}, std::pair{"next", next}})
    EXPECT_TRUE(shows(*shot, want.untitled, arrow))
        << "the " << name << " arrow's place shows more than its arrow";

  // Each day's digits are as tall as every other's, a round digit's overshoot aside: taken in
  // the cells on the card's own colour (the chosen day's is a colour of its own).
  int shortest = 1 << 20, tallest = -1;
  std::size_t plain = 0;
  for (const auto& day : want.days) {
    if (far_apart(shot->at(static_cast<int>(day.x + day.width / 2), static_cast<int>(day.y) + 1),
                  card))
      continue;
    ++plain;
    const Ink digits = ink_in(*shot, day, card);
    ASSERT_GE(digits.bottom, 0) << "a day at " << day.x << "," << day.y << " shows no number";
    shortest = std::min(shortest, digits.bottom - digits.top + 1);
    tallest = std::max(tallest, digits.bottom - digits.top + 1);
  }
  ASSERT_GE(plain, 26u) << "the days are not on the card";
  EXPECT_LE(tallest - shortest, 2)
      << "the days' digits are " << shortest << " to " << tallest << " px tall";
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

INSTANTIATE_TEST_SUITE_P(
    Phones, CalendarTextScaleWindow,
    ::testing::Values(Screen{"phone_at_text_scale_2_5", 412, 1800, 2.5f, "2.5"},
                      Screen{"narrow_phone_at_text_scale_3", 360, 1800, 3, "3.0"},
                      // Narrower than the window asks: tiles of a tiling compositor.
                      Screen{"tile_of_320_at_text_scale_3", 320, 1800, 3, "3.0"},
                      Screen{"tile_of_240_at_text_scale_3", 240, 1800, 3, "3.0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
