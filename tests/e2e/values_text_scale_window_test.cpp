// The real program under a private headless sway, in German, with the desktop's text size at its
// largest, 3, on a narrow phone's 360 px output: the sound page's volume caption and the Date &
// Time page's date, time and time zone are drawn whole, never shortened. Where each value lies
// comes from the same view and layout code laid out in this process; what is drawn there is read
// from the screenshot: a value on a line of its own is the whole value drawn at the line's start,
// pixel for pixel but for a few antialiased edges; the caption, wrapped, has as much ink as the
// whole caption drawn alone, neither a "..." nor a cut letter short of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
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
#include "ui/sound_page.h"
#include "ui/view.h"
#include "widget/colors.h"
#include "widget/list_item.h"
#include "widget/text.h"

namespace {

using namespace std::chrono_literals;
using test_support::RgbaImage;
namespace fs = std::filesystem;

constexpr std::uint32_t kWidth = 360, kHeight = 800;
constexpr float kTextScale = 3;
// What the fake mixer reports, and the caption it makes.
constexpr const char* kVolume = "Volume: 0.47\n";
constexpr float kVolumeLevel = 0.47f;

bool far_apart(const unsigned char* p, const unsigned char* q) {
  return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 120;
}

// One value as the program lays it out: where its lines go, and how it is drawn. A value on one
// line of its own also has its pen: where the line starts, and its baseline.
struct ValueArea {
  std::string name;
  fenra::Rect area;
  float size;
  fenra::Color colour;
  std::optional<std::pair<float, float>> pen{};
};

// The value's ink: the pixels of `area` far from the page's background beside it.
long shown_ink(const RgbaImage& img, fenra::Rect area) {
  const int x0 = std::max(static_cast<int>(area.x), 0), y0 = std::max(static_cast<int>(area.y), 0);
  const int x1 = std::min(static_cast<int>(std::ceil(area.x + area.width)), img.width);
  const int y1 = std::min(static_cast<int>(std::ceil(area.y + area.height)), img.height);
  const unsigned char* bg = img.at(1, std::clamp((y0 + y1) / 2, 0, img.height - 1));
  long n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += far_apart(img.at(x, y), bg);
  return n;
}

// Whether a pixel of `canvas` holds ink, against the page's background.
bool ink_at(const fenra::SoftwareCanvas& canvas, int x, int y, const unsigned char* bg) {
  const auto px = canvas.pixels();
  const std::size_t i = (static_cast<std::size_t>(y) * canvas.width() + x) * 4;
  const unsigned char p[3] = {px[i], px[i + 1], px[i + 2]};
  return far_apart(p, bg);
}

// Draws `text` whole on one line as the program draws it, on the page's background, into
// `canvas`: at the value's pen, or somewhere in it when the value has none. Its ink.
long draw_whole(fenra::SoftwareCanvas& canvas, const std::string& text, const ValueArea& v,
                const unsigned char* bg) {
  canvas.clear(fenra::Color{bg[0] / 255.0f, bg[1] / 255.0f, bg[2] / 255.0f, 1});
  const auto [x, baseline] = v.pen.value_or(std::pair{20.0f, 170.0f});
  canvas.draw_text(text, v.colour, x, baseline, v.size);
  long ink = 0;
  for (int y = 0; y < static_cast<int>(canvas.height()); ++y)
    for (int x = 0; x < static_cast<int>(canvas.width()); ++x) ink += ink_at(canvas, x, y, bg);
  return ink;
}

// How many pixels of the value's place hold ink on the screen and not in `drawn`, or the other
// way round.
long mismatch(const RgbaImage& img, const ValueArea& v, const fenra::SoftwareCanvas& drawn,
              const unsigned char* bg) {
  long n = 0;
  for (int y = std::max(static_cast<int>(v.area.y), 0);
       y < std::min(static_cast<int>(std::ceil(v.area.y + v.area.height)), img.height); ++y)
    for (int x = std::max(static_cast<int>(v.area.x), 0);
         x < std::min(static_cast<int>(std::ceil(v.area.x + v.area.width)), img.width); ++x)
      n += far_apart(img.at(x, y), bg) != ink_at(drawn, x, y, bg);
  return n;
}

// The window's state as the program starts it on `page` with the fake tools of the test. Which
// date and time it shows changes nothing of where they go: each is one line of its own.
talvio::State page_state(talvio::Page page) {
  talvio::State state;
  state.page = page;
  state.volume = kVolumeLevel;
  state.ntp_enabled = true;
  state.date_text = "2026-03-14";
  state.time_text = "13:06:42";
  state.time_zone = e2e::machine_time_zone();
  return state;
}

void use_program_look() {
  ::setenv("FENRA_THEMES_DIR", TALVIO_SOURCE_DIR "/themes", 1);
  auto theme = fenra::load_theme("default");
  EXPECT_TRUE(theme) << theme.error().display();
  if (theme) fenra::set_active_theme(std::move(theme).value());
  fenra::set_dark(false);
  fenra::set_current_locale("de");
}

// The volume caption: the text above the volume slider.
std::optional<ValueArea> volume_caption() {
  use_program_look();
  fenra::set_text_scale(kTextScale);
  const auto state = page_state(talvio::Page::Sound);
  const std::string caption =
      talvio::tr("sound.volume", {{"pct", std::to_string(talvio::volume_percent(kVolumeLevel))}});
  const auto record = e2e::laid_out(talvio::view(state), kWidth, kHeight);
  fenra::set_text_scale(1);
  for (const auto& n : record.accessible_nodes)
    if (n.text == caption)
      return ValueArea{caption, n.rect, 14 * kTextScale, fenra::active_palette().text_secondary};
  return std::nullopt;
}

// The value of the Date & Time page's row titled by `key`: its lines, where the row puts them.
std::optional<ValueArea> clock_value(const char* key) {
  use_program_look();
  fenra::set_text_scale(kTextScale);
  const auto state = page_state(talvio::Page::DateTime);
  const fenra::Element tree = talvio::view(state);
  const auto record = e2e::laid_out(tree, kWidth, kHeight);
  const std::string title = talvio::tr(key);
  const auto* item = tree::item(tree, title);
  std::optional<ValueArea> out;
  fenra::SoftwareCanvas canvas(kWidth, kHeight);
  for (const auto& r : record.hit_regions) {
    if (!item || !r.accessible_name || r.accessible_name->rfind(title + ", ", 0) != 0) continue;
    const auto at = fenra::list_item_layout(*item, canvas, r.rect);
    const float right = r.rect.x + r.rect.width;
    fenra::Rect area{at.detail ? at.detail->first : at.text_x, r.rect.y, 0, r.rect.height};
    if (!at.detail_lines.empty()) {
      const auto m = fenra::text_line_metrics(canvas, at.detail_size);
      area.y = at.detail_baselines.front() - m.ascent;
      area.height = at.detail_baselines.back() - area.y + m.line_height - m.ascent;
    }
    // A pixel of slack at either side for the edges of the glyphs.
    area = fenra::Rect{area.x - 2, area.y - 1, right - area.x + 4, area.height + 2};
    out = ValueArea{title, area, at.detail_size, fenra::text_secondary_color()};
    if (at.detail_lines.size() == 1) out->pen = std::pair{at.text_x, at.detail_baselines[0]};
    if (at.detail)
      out->pen = std::pair{at.detail->first, r.rect.y + (at.detail_size + r.rect.height) / 2 - 2};
  }
  fenra::set_text_scale(1);
  return out;
}

// The texts the clock shows at the moments around `now`, the program's clock running in UTC and
// read again at least every 5 s: one of them is on the screen.
std::vector<std::string> clock_texts(const char* format, std::time_t now) {
  std::vector<std::string> out;
  for (std::time_t t = now - 8; t <= now + 1; ++t) {
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, format, &tm);
    if (out.empty() || out.back() != buf) out.emplace_back(buf);
  }
  return out;
}

// Whether `img` shows one of `texts` whole in the value's place. A value with a pen: the screen
// there is the text drawn whole at the pen, to within the antialiased edges of a few glyphs. One
// on several lines: its ink there is that of the whole text, give or take what the glyphs'
// edges at other pixel offsets make (a "..." in place of two characters, or a letter cut, takes
// away far more). A text drawn whole has ink: none means the window has not drawn the page yet.
bool shows_whole(const RgbaImage& img, const ValueArea& v, const std::vector<std::string>& texts,
                 std::string* seen) {
  const long shown = shown_ink(img, v.area);
  const unsigned char* bg =
      img.at(1, std::clamp(static_cast<int>(v.area.y + v.area.height / 2), 0, img.height - 1));
  std::string wanted;
  for (const auto& text : texts) {
    fenra::SoftwareCanvas canvas(v.pen ? kWidth : 1600, v.pen ? kHeight : 240);
    const long whole = draw_whole(canvas, text, v, bg);
    const long off = v.pen ? mismatch(img, v, canvas, bg) : std::abs(shown - whole);
    if (whole > 0 && off <= whole / 25) return true;
    wanted += " \"" + text + "\" with " + std::to_string(whole) + " (" + std::to_string(off) +
              " pixels apart)";
  }
  if (seen)
    *seen = v.name + " at " + std::to_string(v.area.x) + "," + std::to_string(v.area.y) + " " +
            std::to_string(v.area.width) + "x" + std::to_string(v.area.height) + " shows " +
            std::to_string(shown) + " ink pixels; drawn whole:" + wanted;
  return false;
}

class ValuesAtTextScale3 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.start());
    desktop.tools().install_script("gsettings",
                                   "case \"$1 $3\" in\n"
                                   "  \"monitor \"*) exec sleep 300 ;;\n"
                                   "  \"get text-scaling-factor\") echo 3.0 ;;\n"
                                   "  *) exit 1 ;;\n"
                                   "esac\n");
    desktop.tools().respond("wpctl", {"get-volume", "@DEFAULT_AUDIO_SINK@"}, kVolume);
    desktop.tools().respond("timedatectl", {"show", "-p", "NTP", "--value"}, "yes\n");
    const fs::path config = desktop.home() / ".config/talvio";
    fs::create_directories(config);
    std::ofstream(config / "settings.toml") << "language=de\n";
  }

  // Starts the program on the page `page_id` (its last run ended there) and waits until every
  // value shows whole.
  void expect_whole(
      const char* page_id,
      const std::vector<std::pair<ValueArea, std::function<std::vector<std::string>()>>>& values) {
    const fs::path state_dir = desktop.state_home() / "talvio-settings";
    fs::create_directories(state_dir);
    std::ofstream(state_dir / "state.bin") << page_id;
    std::ofstream(state_dir / "session.json")
        << R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})";
    ASSERT_TRUE(
        desktop.launch({.env = {"FENRA_THEMES_DIR=" TALVIO_SOURCE_DIR "/themes", "TZ=UTC"}}))
        << desktop.program().err();
    auto all_whole = [&](const RgbaImage& img, std::vector<std::string>* report) {
      bool all = true;
      for (const auto& [v, texts] : values) {
        std::string seen;
        const bool whole = shows_whole(img, v, texts(), report ? &seen : nullptr);
        if (!whole && report) report->push_back(seen);
        all = all && whole;
      }
      return all;
    };
    const auto end = std::chrono::steady_clock::now() + 60s;
    std::optional<RgbaImage> last;
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < end) {
      last = desktop.shot();
      shown = last && all_whole(*last, nullptr);
      if (!shown) std::this_thread::sleep_for(100ms);
    }
    std::vector<std::string> report;
    if (!shown && last) all_whole(*last, &report);
    for (const auto& r : report) ADD_FAILURE() << r;
    EXPECT_TRUE(shown) << "the " << page_id << " page never showed its values whole";
    EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
  }

  e2e::Desktop desktop{{.width = kWidth, .height = kHeight}};
};

TEST_F(ValuesAtTextScale3, TheVolumeCaptionIsDrawnWhole) {
  const auto caption = volume_caption();
  ASSERT_TRUE(caption) << "no volume caption on the page";
  const std::string text = caption->name;
  expect_whole("sound", {{*caption, [text] { return std::vector<std::string>{text}; }}});
}

TEST_F(ValuesAtTextScale3, TheDateTheTimeAndTheTimeZoneAreDrawnWhole) {
  const auto date = clock_value("datetime.date");
  const auto time = clock_value("datetime.time");
  const auto zone = clock_value("datetime.timezone");
  ASSERT_TRUE(date && time && zone) << "the clock rows are not on the page";
  const std::string zone_name = e2e::machine_time_zone();
  expect_whole("date_time", {{*date, [] { return clock_texts("%Y-%m-%d", std::time(nullptr)); }},
                             {*time, [] { return clock_texts("%H:%M:%S", std::time(nullptr)); }},
                             {*zone, [zone_name] { return std::vector<std::string>{zone_name}; }}});
}

}  // namespace
