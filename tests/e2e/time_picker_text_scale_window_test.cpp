// The real program under a private headless sway with the desktop's text size raised, on a
// phone's output, with automatic time off: the Date & Time page's time picker shows every digit
// of its hour and of its minute whole, each field on its card, and the Apply button keeps the
// whole ink of its label, the descenders of "p", "p" and "y" too. At text size 2 on a phone 412
// px wide, and at the largest text size, 3, on one 360 px wide, where the two fields must share
// their row (and tall enough that the page, its clock values each on a line of its own under its
// title, ends in the window). Where each widget lies comes from the same view and layout code laid
// out in this process; what it shows is read from the screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/state.h"
#include "canvas/text_scale.h"
#include "software_render/software_canvas.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "i18n.h"
#include "laid_out_view.h"
#include "program_fixture.h"
#include "ui/view.h"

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

// A field draws its text no nearer than this to its sides.
constexpr float kFieldInset = 10;

struct Placed {
  std::string name;
  fenra::Rect rect;
};

// Where the program lays out the hour and minute fields and the Apply button: the page as it
// shows with automatic time off, laid out here at the same text scale.
struct Page {
  std::vector<Placed> fields;
  std::optional<fenra::Rect> apply;
};

Page laid_out_page(const Screen& screen) {
  e2e::draw_as_the_program_in_english(screen.text_scale);
  talvio::State state = e2e::manual_date_time_page();
  const auto record = e2e::laid_out(talvio::view(state), screen.width, screen.height);
  Page out;
  for (const auto& r : record.hit_regions)
    for (const auto* key : {"datetime.hour", "datetime.minute"})
      if (r.accessible_name == talvio::tr(key)) out.fields.push_back({talvio::tr(key), r.rect});
  out.apply = e2e::region_sending(record.hit_regions, [](const talvio::Msg& m) {
    return std::holds_alternative<talvio::Msg::ApplyDateTime>(m.value);
  });
  fenra::set_text_scale(1);
  return out;
}

// The rows a text's ink spans when drawn whole at `size`: for the digits the shortest of them,
// a digit drawn whole being at least this tall.
int ink_height(const std::string& text, float size) {
  constexpr int kSide = 400;
  fenra::SoftwareCanvas canvas(kSide, kSide);
  canvas.clear(fenra::Color{0, 0, 0, 0});
  canvas.draw_text(text, fenra::Color{0, 0, 0, 1}, 20, 300, size);
  const auto px = canvas.pixels();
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

bool far_apart(const unsigned char* p, const unsigned char* q) {
  return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 120;
}

bool inside(const RgbaImage& img, int x, int y) {
  return x >= 0 && y >= 0 && x < img.width && y < img.height;
}

// One run of ink columns: its columns and the rows its ink spans.
struct Glyph {
  int left, right, top, bottom;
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

class TimePickerTextScaleWindow : public ::testing::TestWithParam<Screen> {};

TEST_P(TimePickerTextScaleWindow, EveryDigitAndTheApplyLabelAreDrawnWhole) {
  const Screen screen = GetParam();
  e2e::Desktop desktop({.width = screen.width, .height = screen.height});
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
  for (const auto& f : page.fields)
    ASSERT_LE(f.rect.y + f.rect.height, screen.height) << f.name << " field lies below the window";
  // The fields' text is 28 px on a phone 412 px wide, times the text scale; sharing a narrow
  // row it may give up a little of that.
  const int digit = shortest_digit(responsive(28, screen) * screen.text_scale);
  const int label = ink_height("Apply", responsive(16, screen) * screen.text_scale);

  // The last run ended on the Date & Time page, so this start opens it again.
  const fs::path state_dir = desktop.state_home() / "talvio-settings";
  fs::create_directories(state_dir);
  std::ofstream(state_dir / "state.bin") << "date_time";
  std::ofstream(state_dir / "session.json")
      << R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})";
  ASSERT_TRUE(desktop.launch({.env = {"FENRA_THEMES_DIR=" TALVIO_SOURCE_DIR "/themes"}}))
      << desktop.program().err();

  // Each field lies on the time picker's card (the card's colour, taken between the two fields
  // above the colon, at its corners) and shows two digits, each apart from the field's edges
  // and as tall as a digit is.
  auto digits_whole = [&](const RgbaImage& img, bool report) {
    const fenra::Rect hour = page.fields[0].rect, minute = page.fields[1].rect;
    const int card_x = static_cast<int>((hour.x + hour.width + minute.x) / 2);
    const int card_y = static_cast<int>(hour.y) + 2;
    if (!inside(img, card_x, card_y)) return false;
    const unsigned char* card = img.at(card_x, card_y);
    bool all = true;
    for (const auto& f : page.fields) {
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
      ok = ok && runs.size() == 2;
      std::string seen;
      for (const auto& g : runs) {
        ok = ok && g.left > left && g.right < right && g.top > top && g.bottom < bottom &&
             g.bottom - g.top + 1 >= digit * 9 / 10;
        seen += " [" + std::to_string(g.left) + ".." + std::to_string(g.right) + " x " +
                std::to_string(g.top) + ".." + std::to_string(g.bottom) + "]";
      }
      if (report) {
        EXPECT_TRUE(ok) << f.name << " field at " << f.rect.x << "," << f.rect.y << " "
                        << f.rect.width << "x" << f.rect.height
                        << (on_card ? "" : " is not on its card;") << " shows ink" << seen
                        << "; a whole digit is " << digit << " px tall";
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
  const auto end = std::chrono::steady_clock::now() + 30s;
  std::optional<RgbaImage> last;
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < end) {
    last = desktop.shot();
    shown = last && digits_whole(*last, false) && label_whole(*last, false);
    if (!shown) std::this_thread::sleep_for(100ms);
  }
  if (!shown && last) {
    digits_whole(*last, true);
    label_whole(*last, true);
  }
  EXPECT_TRUE(shown) << "the time picker and the Apply button never showed whole";
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

INSTANTIATE_TEST_SUITE_P(Phones, TimePickerTextScaleWindow,
                         ::testing::Values(Screen{"phone_at_text_scale_2", 412, 915, 2, "2.0"},
                                           Screen{"narrow_phone_at_text_scale_3", 360, 1100, 3,
                                                  "3.0"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
