// The real program under a private headless sway with the desktop's text size at 2, on a phone's
// 412 x 915 output, with automatic time off: the Date & Time page's time picker shows every digit
// of its hour and of its minute whole. Where each field lies comes from the same view and layout
// code laid out in this process; what it shows is read from the screenshot.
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

constexpr std::uint32_t kWidth = 412, kHeight = 915;
constexpr float kTextScale = 2;
// A time field's text is 28 px on a phone 412 px wide, times the text scale.
constexpr float kDigitPx = 28 * kTextScale;
// A field draws its text no nearer than this to its sides.
constexpr float kFieldInset = 10;

struct Field {
  std::string name;
  fenra::Rect rect;
};

// The hour and minute fields where the program lays them out: the page as it shows with
// automatic time off, laid out here at the same text scale.
std::vector<Field> time_fields() {
  ::setenv("FENRA_THEMES_DIR", TALVIO_SOURCE_DIR "/themes", 1);
  auto theme = fenra::load_theme("default");
  EXPECT_TRUE(theme) << theme.error().display();
  if (theme) fenra::set_active_theme(std::move(theme).value());
  fenra::set_dark(false);
  fenra::set_current_locale("en");
  fenra::set_text_scale(kTextScale);
  talvio::State state;
  state.page = talvio::Page::DateTime;
  state.ntp_enabled = false;
  const auto record = e2e::laid_out(talvio::view(state), kWidth, kHeight);
  std::vector<Field> out;
  for (const auto& r : record.hit_regions)
    for (const auto* key : {"datetime.hour", "datetime.minute"})
      if (r.accessible_name == talvio::tr(key)) out.push_back({talvio::tr(key), r.rect});
  fenra::set_text_scale(1);
  return out;
}

// How tall the shortest digit's ink is at the fields' text size: a digit drawn whole is at least
// this tall.
int shortest_digit() {
  constexpr int kSide = 200;
  int shortest = kSide;
  for (char d = '0'; d <= '9'; ++d) {
    fenra::SoftwareCanvas canvas(kSide, kSide);
    canvas.clear(fenra::Color{0, 0, 0, 0});
    canvas.draw_text(std::string(1, d), fenra::Color{0, 0, 0, 1}, 20, 150, kDigitPx);
    const auto px = canvas.pixels();
    int top = kSide, bottom = -1;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (px[(static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4 + 3] > 60) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    shortest = std::min(shortest, bottom - top + 1);
  }
  return shortest;
}

// One run of ink columns inside a field: its columns and the rows its ink spans.
struct Glyph {
  int left, right, top, bottom;
};

// The runs of columns holding ink (pixels far from the field's background, taken at its top-left
// corner) inside the part of `area` the field draws its text in, left to right.
std::vector<Glyph> ink_runs(const RgbaImage& img, fenra::Rect area) {
  const int x0 = static_cast<int>(area.x + kFieldInset);
  const int x1 = static_cast<int>(area.x + area.width - kFieldInset);
  const int y0 = static_cast<int>(area.y), y1 = static_cast<int>(area.y + area.height);
  const unsigned char* bg = img.at(static_cast<int>(area.x), y0);
  auto ink = [&](int x, int y) {
    const unsigned char* p = img.at(x, y);
    return std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 120;
  };
  std::vector<Glyph> runs;
  bool in_run = false;
  for (int x = x0; x < x1; ++x) {
    int top = y1, bottom = -1;
    for (int y = y0; y < y1; ++y)
      if (ink(x, y)) {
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

TEST(TimePickerTextScaleWindow, EveryDigitOfTheHourAndMinuteIsDrawnWhole) {
  e2e::Desktop desktop({.width = kWidth, .height = kHeight});
  ASSERT_TRUE(desktop.start());
  desktop.tools().install_script("gsettings",
                                 "case \"$1 $3\" in\n"
                                 "  \"monitor \"*) exec sleep 300 ;;\n"
                                 "  \"get text-scaling-factor\") echo 2.0 ;;\n"
                                 "  *) exit 1 ;;\n"
                                 "esac\n");
  // Automatic time is off: the page shows the manual editor with its time picker.
  desktop.tools().respond("timedatectl", {"show", "-p", "NTP", "--value"}, "no\n");
  const auto fields = time_fields();
  ASSERT_EQ(fields.size(), 2u) << "no hour and minute fields on the page";
  for (const auto& f : fields)
    ASSERT_LE(f.rect.y + f.rect.height, kHeight) << f.name << " field lies below the window";
  const int digit = shortest_digit();

  // The last run ended on the Date & Time page, so this start opens it again.
  const fs::path state_dir = desktop.state_home() / "talvio-settings";
  fs::create_directories(state_dir);
  std::ofstream(state_dir / "state.bin") << "date_time";
  std::ofstream(state_dir / "session.json")
      << R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})";
  ASSERT_TRUE(desktop.launch({.env = {"FENRA_THEMES_DIR=" TALVIO_SOURCE_DIR "/themes"}}))
      << desktop.program().err();
  // Each field shows two digits, each apart from the field's edges and as tall as a digit is.
  auto whole = [&](const RgbaImage& img, bool report) {
    bool all = true;
    for (const auto& f : fields) {
      const auto runs = ink_runs(img, f.rect);
      const int left = static_cast<int>(f.rect.x + kFieldInset);
      const int right = static_cast<int>(f.rect.x + f.rect.width - kFieldInset) - 1;
      const int top = static_cast<int>(f.rect.y);
      const int bottom = static_cast<int>(f.rect.y + f.rect.height) - 1;
      bool ok = runs.size() == 2;
      std::string seen;
      for (const auto& g : runs) {
        ok = ok && g.left > left && g.right < right && g.top > top && g.bottom < bottom &&
             g.bottom - g.top + 1 >= digit - 2;
        seen += " [" + std::to_string(g.left) + ".." + std::to_string(g.right) + " x " +
                std::to_string(g.top) + ".." + std::to_string(g.bottom) + "]";
      }
      if (report) {
        EXPECT_TRUE(ok) << f.name << " field at " << f.rect.x << "," << f.rect.y << " "
                        << f.rect.width << "x" << f.rect.height << " shows ink" << seen
                        << "; a whole digit is " << digit << " px tall";
      }
      all = all && ok;
    }
    return all;
  };
  const auto end = std::chrono::steady_clock::now() + 30s;
  std::optional<RgbaImage> last;
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < end) {
    last = desktop.shot();
    shown = last && whole(*last, false);
    if (!shown) std::this_thread::sleep_for(100ms);
  }
  if (!shown && last) whole(*last, true);
  EXPECT_TRUE(shown) << "the time picker never showed its hour and minute whole";
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

}  // namespace
