// The real program under a private headless sway, with values and names from outside at their
// longest: a mount point as long as df may print leaves the storage page drawn and answering; at
// the desktop's largest text size on a narrow phone, the battery's charge is one line, two
// networks whose names begin alike each show their whole name, a network's state and an
// application's name are shown whole, the mute switch shows its whole state, the rotation
// drop-down its whole choice and, open, each of its entries whole, and each power-mode button its
// mode's whole name; a Bluetooth name too wide for its line is cut only between grapheme clusters,
// a network's name of parts is cut after its hyphens, and a mount point that must be cut keeps its
// own size. Where each text lies, and how it is set, comes from the same view and layout code laid
// out in this process; what the window shows there is read from its screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/msg.h"
#include "app/state.h"
#include "canvas/text_scale.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "fenra/unicode.h"
#include "layout/layout.h"
#include "i18n.h"
#include "laid_out_view.h"
#include "program_fixture.h"
#include "screen_ink.h"
#include "software_render/software_canvas.h"
#include "system/device_facts.h"
#include "support/ink_record.h"
#include "support/nm_mock.h"
#include "support/upower_mock.h"
#include "support/tree_query.h"
#include "theme/active.h"
#include "ui/display_page.h"
#include "ui/view.h"
#include "widget/list_item.h"
#include "widget/text.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::clipped;
using e2e::far_apart;
using e2e::ink_bands;
using fenra::Element;
using talvio::Msg;
using talvio::Page;
using test_support::RgbaImage;
namespace fs = std::filesystem;

constexpr std::uint32_t kPhoneWidth = 360, kPhoneHeight = 800;
constexpr float kLargestTextScale = 3;

// A desktop text size for the program's text-scale watcher to read.
std::string text_scale_tool(float scale) {
  return "case \"$1 $3\" in\n"
         "  \"monitor \"*) exec sleep 300 ;;\n"
         "  \"get text-scaling-factor\") echo " +
         std::to_string(scale) +
         " ;;\n"
         "  *) exit 1 ;;\n"
         "esac\n";
}

// The view as the program draws it, drawn in this process on a page of the theme's background.
RgbaImage drawn_here(const Element& tree, std::uint32_t width, std::uint32_t height) {
  fenra::SoftwareCanvas canvas(width, height);
  canvas.clear(fenra::active_palette().bg_page);
  fenra::DrawState st;
  fenra::draw_layout(tree, canvas,
                     fenra::Rect{0, 0, static_cast<float>(width), static_cast<float>(height)}, st,
                     0);
  return test_support::straight_from_premultiplied(canvas.pixels(), static_cast<int>(width),
                                                   static_cast<int>(height));
}

// How many pixels of `area` hold ink in one picture and not in the other, and how many hold ink
// in `expected`: both measured against the background at the area's top-left corner.
std::pair<long, long> ink_mismatch(const RgbaImage& shown, const RgbaImage& expected,
                                   fenra::Rect area) {
  area =
      clipped(area, std::min(shown.width, expected.width), std::min(shown.height, expected.height));
  const int x0 = static_cast<int>(area.x), y0 = static_cast<int>(area.y);
  const int x1 = static_cast<int>(area.x + area.width), y1 = static_cast<int>(area.y + area.height);
  const unsigned char* bg_shown = shown.at(x0, y0);
  const unsigned char* bg_expected = expected.at(x0, y0);
  long off = 0, ink = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const bool a = far_apart(shown.at(x, y), bg_shown);
      const bool b = far_apart(expected.at(x, y), bg_expected);
      off += a != b;
      ink += b;
    }
  return {off, ink};
}

// One line of a row's text as the window sets it: its text, its size and where it is drawn.
struct RowLine {
  std::string text;
  float size = 0;
  fenra::Rect area{};
};

// The lines of a row's title (or of its value, set apart under it) laid out in the row's `rect`
// in a window `width` wide, as the window lays them out.
std::vector<RowLine> row_lines(const Element::ListItem& item, fenra::Rect rect, std::uint32_t width,
                               std::uint32_t height, bool value = false) {
  fenra::SoftwareCanvas canvas(width, height);
  const auto at = fenra::list_item_layout(item, canvas, rect);
  const auto& lines = value ? at.detail_lines : at.title_lines;
  const auto& baselines = value ? at.detail_baselines : at.title_baselines;
  std::vector<RowLine> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto m = fenra::text_line_metrics(canvas, lines[i].size);
    out.push_back(
        {lines[i].text, lines[i].size,
         fenra::Rect{at.text_x - 2, baselines[i] - m.ascent, at.text_width + 4, m.line_height}});
  }
  return out;
}

// Where a row's subtitle (its state) lies in the row's `rect`, and the text of its lines together.
std::pair<fenra::Rect, std::string> subtitle_area(const Element::ListItem& item, fenra::Rect rect) {
  fenra::SoftwareCanvas canvas(kPhoneWidth, kPhoneHeight);
  const auto at = fenra::list_item_layout(item, canvas, rect);
  float top = rect.y + rect.height, bottom = rect.y;
  std::string joined;
  for (std::size_t i = 0; i < at.subtitle_lines.size(); ++i) {
    const auto m = fenra::text_line_metrics(canvas, at.subtitle_lines[i].size);
    top = std::min(top, at.subtitle_baselines[i] - m.ascent);
    bottom = std::max(bottom, at.subtitle_baselines[i] - m.ascent + m.line_height);
    joined += at.subtitle_lines[i].text;
  }
  return {fenra::Rect{at.text_x - 2, top, at.text_width + 4, bottom - top}, joined};
}

// Where a network's name lies: its row's title lines.
std::optional<fenra::Rect> title_area(const Element& tree, const fenra::HitRegion& region,
                                      const std::string& title) {
  const auto* item = tree::item(tree, title);
  if (!item) return std::nullopt;
  const auto lines = row_lines(*item, region.rect, kPhoneWidth, kPhoneHeight);
  float top = region.rect.y + region.rect.height, bottom = region.rect.y;
  for (const auto& l : lines) {
    top = std::min(top, l.area.y);
    bottom = std::max(bottom, l.area.y + l.area.height);
  }
  return fenra::Rect{lines.front().area.x, top, lines.front().area.width, bottom - top};
}

std::string without_blanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// What the widgets that send a message `wanted` accepts draw, laid out here in a window of
// `width` x `height`: each one's texts one after another, blanks aside, and where it lies.
struct DrawnWidget {
  std::string texts;
  fenra::Rect rect{};
};
std::vector<DrawnWidget> drawn_widgets(const Element& tree, std::uint32_t width,
                                       std::uint32_t height,
                                       const std::function<bool(const Msg&)>& wanted) {
  const auto rec = talvio::test::draw_recorded(tree, width, height);
  std::vector<DrawnWidget> out;
  for (std::size_t i = 0; i < rec.placed.size(); ++i) {
    const Element& e = *rec.placed[i].element;
    const fenra::Message* tap = nullptr;
    if (const auto* b = e.as<Element::Button>()) tap = &b->message;
    if (const auto* li = e.as<Element::ListItem>()) tap = &li->message;
    const Msg* msg = tap ? talvio::from_message(*tap) : nullptr;
    if (!msg || !wanted(*msg)) continue;
    DrawnWidget w{"", rec.placed[i].rect};
    for (const auto& t : rec.texts)
      if (t.owner == i) w.texts += without_blanks(t.text);
    out.push_back(std::move(w));
  }
  return out;
}

class LongValuesWindow : public ::testing::Test {
 protected:
  void TearDown() override {
    fenra::set_text_scale(1);
    fenra::set_current_locale("en");
  }

  // The program on a narrow phone at the largest text size, in `language`, on `page`.
  void start_on_phone(const char* page, const char* language) {
    start_on(page, language, kPhoneWidth, kPhoneHeight, kLargestTextScale);
  }

  // The same on a screen of `width` x `height` at `text_scale`.
  void start_on(const char* page, const char* language, std::uint32_t width, std::uint32_t height,
                float text_scale) {
    desktop_.emplace(e2e::DesktopOptions{.pointer = true, .width = width, .height = height});
    ASSERT_TRUE(desktop_->start());
    width_ = width;
    height_ = height;
    desktop_->tools().install_script("gsettings", text_scale_tool(text_scale));
    const fs::path config = desktop_->home() / ".config/talvio";
    fs::create_directories(config);
    std::ofstream(config / "settings.toml") << "language=" << language << "\n";
    page_ = page;
  }

  // The program comes back on a page it cannot be started on by name, as a session that ended
  // there comes back.
  void restore_on(const char* page_id) {
    const fs::path state_dir = desktop_->state_home() / "talvio-settings";
    fs::create_directories(state_dir);
    std::ofstream(state_dir / "state.bin") << page_id;
    std::ofstream(state_dir / "session.json")
        << R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})";
    page_.clear();
  }

  ::testing::AssertionResult launch() {
    std::vector<std::string> args;
    if (!page_.empty()) args = {"--screen", page_};
    if (!desktop_->launch(
            {.args = args,
             .env = {"FENRA_THEMES_DIR=" TALVIO_SOURCE_DIR "/themes", e2e::kStandInToolTime}}))
      return ::testing::AssertionFailure() << desktop_->program().err();
    desktop_->pointer().move_to(width_ - 2, height_ - 2);
    return ::testing::AssertionSuccess();
  }

  // Waits until the window shows what `expected` (the view drawn here) shows in each area; says
  // what it last saw where it never did. The screenshot that showed it.
  std::optional<RgbaImage> expect_shown_as_laid_out(const RgbaImage& expected,
                                                    const std::vector<fenra::Rect>& areas) {
    std::optional<RgbaImage> last;
    auto matches = [&](const RgbaImage& img, std::string* report) {
      bool all = true;
      for (const auto& a : areas) {
        const auto [off, ink] = ink_mismatch(img, expected, a);
        const bool same = ink > 0 && off <= ink / 25;
        if (!same && report)
          *report += "at " + std::to_string(a.x) + "," + std::to_string(a.y) + " " +
                     std::to_string(a.width) + "x" + std::to_string(a.height) + ": " +
                     std::to_string(off) + " of " + std::to_string(ink) + " ink pixels differ\n";
        all = all && same;
      }
      return all;
    };
    bool shown = false;
    const auto end = Clock::now() + 60s;
    while (!shown && Clock::now() < end) {
      last = desktop_->shot();
      shown = last && matches(*last, nullptr);
      if (!shown) std::this_thread::sleep_for(100ms);
    }
    std::string report;
    if (!shown && last) matches(*last, &report);
    EXPECT_TRUE(shown) << "the window never showed the texts as laid out:\n" << report;
    return shown ? last : std::nullopt;
  }

  // Starts the program and waits until its window shows, in each of `areas`, what `tree` shows
  // drawn here at the phone's size (laid out at the raised text scale, which is then set back).
  // The screenshot that showed it.
  std::optional<RgbaImage> launch_and_expect_shown(const Element& tree,
                                                   const std::vector<fenra::Rect>& areas) {
    const RgbaImage expected = drawn_here(tree, kPhoneWidth, kPhoneHeight);
    fenra::set_text_scale(1);
    const auto launched = launch();
    EXPECT_TRUE(launched);
    if (!launched) return std::nullopt;
    return expect_shown_as_laid_out(expected, areas);
  }

  void stop() {
    if (desktop_ && desktop_->running()) {
      EXPECT_EQ(desktop_->stop(), 0) << desktop_->program().err();
    }
  }

  std::optional<e2e::Desktop> desktop_;
  std::string page_;
  std::uint32_t width_ = kPhoneWidth, height_ = kPhoneHeight;
};

// The battery page's state while the stand-in display device reports 63 % and 90 minutes left.
talvio::State battery_at_63() {
  talvio::State state;
  state.page = Page::Battery;
  state.battery_present = true;
  state.battery_percent = 63;
  state.battery_time_estimate_s = 5400;
  return state;
}

// One secured network at 80 % that NetworkManager's stand-in finds, and the Wi-Fi page's state
// as the program then holds it.
talvio::State offer_secured_network(talvio::test::NmMock& nm, const std::string& ssid) {
  const auto device = nm.add_wifi_device("wlan0");
  nm.complete_scans(device);
  talvio::test::NmMock::AccessPoint ap;
  ap.name = "ap0";
  ap.ssid = talvio::test::NmMock::bytes(ssid);
  ap.strength = 80;
  ap.flags = 0x1;
  nm.add_access_point(device, ap);
  talvio::State state;
  state.page = Page::Wifi;
  state.wifi_enabled = true;
  state.connectivity = 4;
  talvio::WifiNetwork network;
  network.ssid = ssid;
  network.secured = true;
  network.strength = 80;
  state.networks = {network};
  return state;
}

// The frozen page: a mount point of 200,000 letters used to cost the window seconds of work per
// frame, so it never drew the value and never took the tap that goes back home.
TEST_F(LongValuesWindow, AMountPointAsLongAsDfMayPrintLeavesTheStoragePageDrawnAndAnswering) {
  constexpr std::uint32_t kWidth = 1280, kHeight = 800;
  desktop_.emplace(e2e::DesktopOptions{.pointer = true, .width = kWidth, .height = kHeight});
  ASSERT_TRUE(desktop_->start());
  // df answers only once the test lets it, so that the page is pictured before the value comes.
  desktop_->tools().install_script(
      "df",
      R"(i=0; while [ ! -e "$FAKE_DIR/go" ] && [ $i -lt 12000 ]; do sleep 0.01; i=$((i+1)); done
echo "Filesystem 1-blocks Used Available Capacity Mounted on"
printf '/dev/root 1000 400 600 40%% /'
head -c 200000 /dev/zero | tr '\0' a
echo)");
  e2e::draw_as_the_program_in_english(1);
  talvio::State storage;
  storage.page = Page::Storage;
  const auto back = e2e::region_sending(
      e2e::laid_out(talvio::view(storage), kWidth, kHeight).hit_regions,
      [](const Msg& m) { return std::holds_alternative<Msg::GoHome>(m.value); });
  ASSERT_TRUE(back) << "no way back on the storage page";
  // The program starts on the storage page as a session that ended there comes back.
  const fs::path state_dir = desktop_->state_home() / "talvio-settings";
  fs::create_directories(state_dir);
  std::ofstream(state_dir / "state.bin") << "storage";
  std::ofstream(state_dir / "session.json")
      << R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})";
  ASSERT_TRUE(desktop_->launch({.env = {"FENRA_THEMES_DIR=" TALVIO_SOURCE_DIR "/themes",
                                        "TALVIO_TEST_TIMES=tool-least=120000"}}))
      << desktop_->program().err();
  desktop_->pointer().move_to(kWidth - 2, kHeight - 2);
  for (const auto end = Clock::now() + 60s;
       desktop_->tools().calls("df").empty() && Clock::now() < end;)
    std::this_thread::sleep_for(20ms);
  ASSERT_FALSE(desktop_->tools().calls("df").empty())
      << "the page did not read the file systems: " << desktop_->program().err();
  const auto waiting = desktop_->settled_shot();
  ASSERT_TRUE(waiting) << "the storage page was never drawn";
  std::ofstream(desktop_->tools().bin_dir() / "go").put('\n');

  // The value comes: the page is drawn anew with it.
  std::optional<RgbaImage> with_value;
  for (const auto end = Clock::now() + 60s; Clock::now() < end;) {
    auto shot = desktop_->settled_shot();
    if (shot && shot->pixels != waiting->pixels) {
      with_value = std::move(shot);
      break;
    }
  }
  ASSERT_TRUE(with_value) << "the storage page was never drawn with the mount point";

  // A tap on the back arrow brings the home page.
  auto& pointer = desktop_->pointer();
  pointer.move_to(static_cast<std::uint32_t>(back->x + back->width / 2),
                  static_cast<std::uint32_t>(back->y + back->height / 2));
  pointer.click();
  pointer.sync();
  const fenra::Rect header{0, 0, static_cast<float>(kWidth), 48};
  bool home = false;
  for (const auto end = Clock::now() + 60s; !home && Clock::now() < end;) {
    const auto shot = desktop_->settled_shot();
    home = shot && ink_mismatch(*shot, *with_value, header).first > 0;
  }
  EXPECT_TRUE(home) << "the home page did not come back after the tap";
  stop();
}

// "63%" used to be drawn as "63" over "%": the charge is one word, drawn smaller to fit its
// line rather than cut.
TEST_F(LongValuesWindow, TheBatteryChargeIsOneLineAtTheLargestTextSize) {
  start_on_phone("battery", "en");
  talvio::test::UpowerMock upower(desktop_->bus());
  upower.setup_display_device({.state = 2, .percentage = 63.0, .time_to_empty = 5400});

  e2e::draw_as_the_program_in_english(kLargestTextScale);
  talvio::State state = battery_at_63();
  const Element tree = talvio::view(state);
  const auto record = e2e::laid_out(tree, kPhoneWidth, kPhoneHeight);
  std::optional<fenra::Rect> charge;
  // The first such text: the charge at the top of the page (the "Used" row shows it too).
  for (const auto& n : record.accessible_nodes)
    if (!charge && n.text == "63%") charge = n.rect;
  ASSERT_TRUE(charge) << "no charge on the battery page";
  // Once the window shows the battery where this process puts it, the charge is one line.
  const auto shot = launch_and_expect_shown(tree, {*charge});
  ASSERT_TRUE(shot);
  EXPECT_EQ(ink_bands(*shot, *charge).size(), 1u) << "the charge is not drawn on one line";
  stop();
}

// Two networks whose names begin alike used to read "無線網..." both: each row shows its whole
// name, and so the two rows differ.
TEST_F(LongValuesWindow, NetworksWhoseNamesBeginAlikeEachShowTheirWholeName) {
  start_on_phone("wifi", "en");
  // Each name as long as a network's name can be: 32 bytes.
  const std::string names[] = {"\u7121\u7dda\u7db2\u8def\u8a2a\u5ba2\u5c08\u7528\u9ad8\u901f01",
                               "\u7121\u7dda\u7db2\u8def\u8a2a\u5ba2\u5c08\u7528\u9ad8\u901f02"};
  talvio::test::NmMock nm(desktop_->bus(), R"({"Connectivity": 4})");
  const auto device = nm.add_wifi_device("wlan0");
  nm.complete_scans(device);
  talvio::State state;
  state.page = Page::Wifi;
  state.wifi_enabled = true;
  state.connectivity = 4;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    ASSERT_EQ(names[i].size(), 32u);
    talvio::test::NmMock::AccessPoint ap;
    ap.name = "ap" + std::to_string(i);
    ap.ssid = talvio::test::NmMock::bytes(names[i]);
    ap.strength = static_cast<std::uint8_t>(90 - 20 * i);
    ap.flags = 0x1;
    nm.add_access_point(device, ap);
    talvio::WifiNetwork net;
    net.ssid = names[i];
    net.strength = ap.strength;
    net.secured = true;
    state.networks.push_back(net);
  }

  e2e::draw_as_the_program_in_english(kLargestTextScale);
  // What the window must show: each name set as a value, whole.
  Element tree = talvio::view(state);
  for (const Element* e : tree::walk(tree))
    if (const auto* item = e->as<Element::ListItem>()) {
      for (const auto& name : names)
        if (item->title == name) const_cast<Element::ListItem*>(item)->title_is_value = true;
    }
  const auto record = e2e::laid_out(tree, kPhoneWidth, kPhoneHeight);
  std::vector<fenra::Rect> areas;
  fenra::SoftwareCanvas canvas(kPhoneWidth, kPhoneHeight);
  for (const auto& r : record.hit_regions) {
    const Msg* msg = talvio::from_message(fenra::outcome_message(r.interaction));
    const auto* select = msg ? std::get_if<Msg::SelectNetwork>(&msg->value) : nullptr;
    if (!select) continue;
    // Laid out here, the row's lines are its whole name.
    const auto* item = tree::item(tree, select->ssid);
    ASSERT_TRUE(item);
    std::string joined;
    for (const auto& l : fenra::list_item_layout(*item, canvas, r.rect).title_lines)
      joined += l.text;
    EXPECT_EQ(joined, select->ssid);
    const auto area = title_area(tree, r, select->ssid);
    ASSERT_TRUE(area);
    areas.push_back(*area);
  }
  ASSERT_EQ(areas.size(), std::size(names));
  launch_and_expect_shown(tree, areas);
  // And so the two names, alike in all but their end, are told apart on the screen: the second
  // row's name, moved onto the first's place, is not the first's.
  const auto shot = desktop_->shot();
  ASSERT_TRUE(shot);
  RgbaImage moved = *shot;
  const int dy = static_cast<int>(std::lround(areas[1].y - areas[0].y));
  for (int y = 0; y < shot->height; ++y)
    for (int x = 0; x < shot->width; ++x)
      if (y + dy >= 0 && y + dy < shot->height)
        std::copy_n(shot->at(x, y + dy), 4,
                    moved.pixels.begin() + (static_cast<std::ptrdiff_t>(y) * shot->width + x) * 4);
  EXPECT_GT(ink_mismatch(moved, *shot, areas[0]).first, 0) << "the two names look the same";
  stop();
}

// A network's state is read to choose it: "Gesichert" used to be shortened to "Gesich...".
TEST_F(LongValuesWindow, TheStateUnderANetworkIsShownWhole) {
  start_on_phone("wifi", "de");
  talvio::test::NmMock nm(desktop_->bus(), R"({"Connectivity": 4})");
  const talvio::State state = offer_secured_network(nm, "Kotiverkko");

  e2e::draw_as_the_program_in_english(kLargestTextScale);
  fenra::set_current_locale("de");
  // What the window must show: the state set whole, on as many lines as it needs.
  Element tree = talvio::view(state);
  for (const Element* e : tree::walk(tree))
    if (const auto* item = e->as<Element::ListItem>())
      if (item->title == "Kotiverkko") const_cast<Element::ListItem*>(item)->wrap_subtitle = true;
  const auto row = e2e::region_sending(
      e2e::laid_out(tree, kPhoneWidth, kPhoneHeight).hit_regions,
      [](const Msg& m) { return std::holds_alternative<Msg::SelectNetwork>(m.value); });
  ASSERT_TRUE(row) << "no row for the network";
  const auto* item = tree::item(tree, "Kotiverkko");
  ASSERT_TRUE(item);
  const auto [area, shown] = subtitle_area(*item, *row);
  EXPECT_EQ(shown, "Gesichert");
  launch_and_expect_shown(tree, {area});
  stop();
}

// Applications are chosen by name, and two may begin alike: each row shows its whole name, where
// it used to read "0 Photo Ed..." both.
TEST_F(LongValuesWindow, ApplicationsWhoseNamesBeginAlikeEachShowTheirWholeName) {
  // Leading digits list them before any application of the machine's own folders.
  const std::string names[] = {"0 Photo Editor and Organizer for Large Libraries",
                               "0 Photo Editor and Organizer for Small Libraries"};
  start_on("", "en", kPhoneWidth, kPhoneHeight, kLargestTextScale);
  restore_on("apps");
  const fs::path folder = desktop_->home() / ".local/share/applications";
  fs::create_directories(folder);
  for (std::size_t i = 0; i < std::size(names); ++i)
    std::ofstream(folder / ("photos" + std::to_string(i) + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=" << names[i] << "\nExec=true\n";

  e2e::draw_as_the_program_in_english(kLargestTextScale);
  talvio::State state;
  state.page = Page::Apps;
  for (const auto& name : names) state.installed_apps.push_back({name, {"true"}});
  // What the window must show: each name set as a value, whole.
  Element tree = talvio::view(state);
  for (const Element* e : tree::walk(tree))
    if (const auto* item = e->as<Element::ListItem>())
      const_cast<Element::ListItem*>(item)->title_is_value = true;
  const auto record = e2e::laid_out(tree, kPhoneWidth, kPhoneHeight);
  std::vector<fenra::Rect> areas;
  for (const auto& r : record.hit_regions) {
    const Msg* msg = talvio::from_message(fenra::outcome_message(r.interaction));
    if (!msg || !std::holds_alternative<Msg::LaunchApp>(msg->value)) continue;
    const auto* item = tree::item(tree, names[areas.size()]);
    ASSERT_TRUE(item);
    // The name breaks at its blanks: its lines, a blank between each two, are the name.
    const auto lines = row_lines(*item, r.rect, kPhoneWidth, kPhoneHeight);
    std::string joined;
    for (const auto& l : lines) joined += (joined.empty() ? "" : " ") + l.text;
    EXPECT_EQ(joined, names[areas.size()]);
    const auto area = title_area(tree, r, names[areas.size()]);
    ASSERT_TRUE(area);
    areas.push_back(*area);
  }
  ASSERT_EQ(areas.size(), std::size(names));
  launch_and_expect_shown(tree, areas);
  stop();
}

// The mute switch's label is its state ("Som ativado"): it used to be shortened to "Som ativa...".
TEST_F(LongValuesWindow, TheMuteSwitchShowsItsWholeState) {
  start_on_phone("sound", "pt");
  desktop_->tools().respond("wpctl", {"get-volume", "@DEFAULT_AUDIO_SINK@"}, "Volume: 0.47\n");

  e2e::draw_as_the_program_in_english(kLargestTextScale);
  fenra::set_current_locale("pt");
  talvio::State state;
  state.page = Page::Sound;
  state.volume = 0.47f;
  // What the window must show: the switch's state set as a value, whole.
  Element tree = talvio::view(state);
  for (const Element* e : tree::walk(tree))
    if (const auto* s = e->as<Element::Switch>())
      const_cast<Element::Switch*>(s)->label_is_value = true;
  const auto mute = e2e::region_sending(
      e2e::laid_out(tree, kPhoneWidth, kPhoneHeight).hit_regions,
      [](const Msg& m) { return std::holds_alternative<Msg::ToggleMute>(m.value); });
  ASSERT_TRUE(mute) << "no mute switch on the sound page";
  launch_and_expect_shown(tree, {*mute});
  stop();
}

// The rotation drop-down shows the choice in force, read to know the setting: "Automático" used
// to be shortened to "Automá..." in Portuguese and Spanish on a phone.
TEST_F(LongValuesWindow, TheRotationDropDownShowsItsWholeChoice) {
  for (const char* language : {"pt", "es"}) {
    SCOPED_TRACE(language);
    start_on_phone("display", language);

    e2e::draw_as_the_program_in_english(kLargestTextScale);
    fenra::set_current_locale(language);
    talvio::State state;
    state.page = Page::Display;
    // What the window must show: the chosen entry set as a value, whole.
    Element tree = talvio::view(state);
    const std::string chosen = talvio::tr("common.auto");
    bool found = false;
    for (const Element* e : tree::walk(tree))
      if (const auto* t = e->as<Element::Text>(); t && t->text == chosen) {
        const_cast<Element::Text*>(t)->value = true;
        found = true;
      }
    ASSERT_TRUE(found) << "no drop-down showing \"" << chosen << "\"";
    // The drop-down's field: the widest place that opens its list.
    std::optional<fenra::Rect> field;
    for (const auto& r : e2e::laid_out(tree, kPhoneWidth, kPhoneHeight).hit_regions) {
      const Msg* msg = talvio::from_message(fenra::outcome_message(r.interaction));
      if (msg && std::holds_alternative<Msg::ToggleRotationMenu>(msg->value) &&
          (!field || r.rect.width > field->width))
        field = r.rect;
    }
    ASSERT_TRUE(field) << "no rotation drop-down on the display page";
    launch_and_expect_shown(tree, {*field});
    stop();
  }
}

// The power modes are told apart by their names, the one in force among them: at the largest text
// size on a phone they used to read "Ene...", "Aus...", "Lei..." in German, "Сба..." in Russian,
// "バ..." in Japanese, and no other line says which mode is on. Each button shows its whole name.
// One language a test, each with its own start of the program.
class PowerModesWindow : public LongValuesWindow,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(PowerModesWindow, EachPowerModeButtonShowsItsWholeName) {
  const char* language = GetParam();
  // Tall enough that the buttons, under the charge set large, lie in the window.
  constexpr std::uint32_t kHeight = 1400;
  // In the order the page shows them.
  constexpr const char* kModes[] = {"battery.power_save", "battery.balanced",
                                    "battery.performance"};
  start_on("battery", language, kPhoneWidth, kHeight, kLargestTextScale);
  talvio::test::UpowerMock upower(desktop_->bus());
  upower.setup_display_device({.state = 2, .percentage = 63.0, .time_to_empty = 5400});
  desktop_->tools().install("powerprofilesctl", "balanced\n");

  e2e::draw_as_the_program_in_english(kLargestTextScale);
  fenra::set_current_locale(language);
  talvio::State state = battery_at_63();
  state.power_profile = "balanced";
  // The line over the choice says what the machine's mains supply says.
  state.ac_online = talvio::read_ac_online();
  const Element tree = talvio::view(state);
  const auto buttons = drawn_widgets(tree, kPhoneWidth, kHeight, [](const Msg& m) {
    return std::holds_alternative<Msg::SetPowerProfile>(m.value);
  });
  ASSERT_EQ(buttons.size(), std::size(kModes)) << "not every power mode on the battery page";
  std::vector<fenra::Rect> areas;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const std::string name = talvio::tr(kModes[i]);
    EXPECT_EQ(buttons[i].texts, without_blanks(name))
        << "the button of \"" << name << "\" draws something else";
    EXPECT_LE(buttons[i].rect.y + buttons[i].rect.height, static_cast<float>(kHeight))
        << "the button of \"" << name << "\" lies below the window";
    areas.push_back(buttons[i].rect);
  }
  const RgbaImage expected = drawn_here(tree, kPhoneWidth, kHeight);
  fenra::set_text_scale(1);
  ASSERT_TRUE(launch());
  expect_shown_as_laid_out(expected, areas);
  stop();
}

INSTANTIATE_TEST_SUITE_P(Languages, PowerModesWindow, ::testing::Values("de", "ru", "ja"),
                         [](const auto& info) { return std::string(info.param); });

// The open rotation list is read to choose: its entries used to be shortened at the largest text
// size on a phone ("↓ Hochfor..." in German) while the field above shows the chosen one whole.
// Each entry wraps as the chosen one does.
TEST_F(LongValuesWindow, TheOpenRotationListShowsEachEntryWhole) {
  start_on_phone("display", "de");

  e2e::draw_as_the_program_in_english(kLargestTextScale);
  fenra::set_current_locale("de");
  talvio::State state;
  state.page = Page::Display;
  const Element closed = talvio::view(state);
  const auto field = e2e::region_sending(
      e2e::laid_out(closed, kPhoneWidth, kPhoneHeight).hit_regions,
      [](const Msg& m) { return std::holds_alternative<Msg::ToggleRotationMenu>(m.value); });
  ASSERT_TRUE(field) << "no rotation drop-down on the display page";
  state.rotation_menu_open = true;
  const Element open = talvio::view(state);
  const auto is_entry = [](const Msg& m) {
    return std::holds_alternative<Msg::SelectRotation>(m.value);
  };
  const auto entries = drawn_widgets(open, kPhoneWidth, kPhoneHeight, is_entry);
  ASSERT_EQ(entries.size(), talvio::ROTATION_OPTION_KEYS.size()) << "the list lacks entries";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string entry = talvio::tr(talvio::ROTATION_OPTION_KEYS[i]);
    EXPECT_EQ(entries[i].texts, without_blanks(entry))
        << "the entry \"" << entry << "\" draws something else";
  }
  const RgbaImage before_tap = drawn_here(closed, kPhoneWidth, kPhoneHeight);
  // The list goes under the field the frame before laid out: the second frame shows it there.
  fenra::FrameRecord frames;
  e2e::drawn(open, kPhoneWidth, kPhoneHeight, frames);
  const RgbaImage expected = e2e::drawn(open, kPhoneWidth, kPhoneHeight, frames);
  fenra::set_text_scale(1);
  // The entries the list shows before it is scrolled: those that begin in the window.
  std::vector<fenra::Rect> areas;
  for (const auto& r : frames.hit_regions) {
    const Msg* msg = talvio::from_message(fenra::outcome_message(r.interaction));
    if (msg && is_entry(*msg) && r.rect.y < kPhoneHeight) areas.push_back(r.rect);
  }
  ASSERT_FALSE(areas.empty()) << "the list shows no entry in the window";

  ASSERT_TRUE(launch());
  // The tap lands on the field once the window shows it where this process lays it out.
  ASSERT_TRUE(expect_shown_as_laid_out(before_tap, {*field}));
  auto& pointer = desktop_->pointer();
  pointer.move_to(static_cast<std::uint32_t>(field->x + field->width / 2),
                  static_cast<std::uint32_t>(field->y + field->height / 2));
  pointer.click();
  pointer.move_to(kPhoneWidth - 2, kPhoneHeight - 2);
  pointer.sync();
  expect_shown_as_laid_out(expected, areas);
  stop();
}

// A Bluetooth name of emoji, flags and Bengali text, one word too wide for its line even at its
// least size, used to be cut inside what reads as one character: a family of emoji split after a
// joiner, a flag pair split so that the next line read other flags, a vowel sign at the head of a
// line. At the largest text size on a phone every line the window draws starts where a grapheme
// cluster does.
TEST_F(LongValuesWindow, ABluetoothNameCutByWidthStartsEveryLineAtAGraphemeCluster) {
  constexpr std::uint32_t kWidth = 412, kHeight = 915;
  constexpr const char* kAddress = "5C:F3:70:8B:2C:11";
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
  const std::string flags = "\U0001F1EB\U0001F1EE\U0001F1F8\U0001F1EA\U0001F1F3\U0001F1F4";
  // "Our speaker" and "headphones" in Bengali: vowel signs, a virama, a nukta.
  const std::string bengali =
      "\u0986\u09AE\u09BE\u09A6\u09C7\u09B0\u09B8\u09CD\u09AA\u09BF\u0995\u09BE\u09B0"
      "\u09B9\u09C7\u09A1\u09BC\u09AB\u09CB\u09A8";
  const std::string name =
      family + flags + bengali + family + bengali + flags + "\U0001F44B\U0001F3FD";
  ASSERT_LE(name.size(), 248u) << "longer than a Bluetooth name can be";
  start_on("bluetooth", "en", kWidth, kHeight, kLargestTextScale);
  // Listed by the tool as any device; not paired, so under the devices around.
  const std::string listing = std::string("Device ") + kAddress + " " + name;
  desktop_->tools().install_script("bluetoothctl",
                                   "case \"$1 $2\" in\n"
                                   "  \"show \"*) echo \"Powered: yes\" ;;\n"
                                   "  \"devices \") echo \"" +
                                       listing + "\" ;;\nesac\n");

  e2e::draw_as_the_program_in_english(kLargestTextScale);
  talvio::State state;
  state.page = Page::Bluetooth;
  state.bluetooth_powered = true;
  state.bt_devices = {{kAddress, name, "", false, false}};
  const Element tree = talvio::view(state);
  const auto record = e2e::laid_out(tree, kWidth, kHeight);
  std::optional<fenra::Rect> row;
  for (const auto& r : record.hit_regions) {
    const Msg* msg = talvio::from_message(fenra::outcome_message(r.interaction));
    if (msg && std::holds_alternative<Msg::SelectBtDevice>(msg->value)) row = r.rect;
  }
  ASSERT_TRUE(row) << "no row for the device";
  const auto* item = tree::item(tree, name);
  ASSERT_TRUE(item);
  const auto lines = row_lines(*item, *row, kWidth, kHeight);
  ASSERT_GE(lines.size(), 2u) << "the name was not cut: the case shows nothing";
  // Laid out here, each line starts where a cluster does, and together they are the name; cut
  // anyway, it keeps the size of the names around it (a line of one character too wide for any
  // line aside).
  const auto clusters = fenra::unicode_grapheme_starts(name);
  const float own = fenra::SoftwareCanvas(kWidth, kHeight).responsive_font_size(16);
  std::size_t at = 0;
  std::vector<fenra::Rect> areas;
  for (const auto& l : lines) {
    EXPECT_TRUE(std::binary_search(clusters.begin(), clusters.end(), at))
        << "a line starts inside a character: \"" << l.text << "\"";
    if (fenra::unicode_grapheme_starts(l.text).size() > 1) {
      EXPECT_FLOAT_EQ(l.size, own) << "\"" << l.text << "\" is drawn below the name's size";
    }
    at += l.text.size();
    areas.push_back(l.area);
  }
  EXPECT_EQ(at, name.size());
  const RgbaImage expected = drawn_here(tree, kWidth, kHeight);
  fenra::set_text_scale(1);
  // Only the lines that show ink can be told on the screen (the machine may have no emoji font).
  std::vector<fenra::Rect> inked;
  for (const auto& a : areas)
    if (!ink_bands(expected, a).empty()) inked.push_back(a);
  ASSERT_GE(inked.size(), 2u) << "the name's lines show no ink";

  ASSERT_TRUE(launch());
  // The window draws the name on those lines: each shows what is laid out here.
  expect_shown_as_laid_out(expected, inked);
  stop();
}

// A network's name of parts, too wide for its line even at its least size, used to be cut
// anywhere: "Lake-Side-Cafe-Wifi-5G" ended in "Wifi-5" over "G". At the largest text size on a
// phone it is cut after its hyphens: every line but the last ends with one, so each part starts a
// line, and the window draws those lines.
TEST_F(LongValuesWindow, ANetworkNameOfPartsIsCutAfterItsHyphens) {
  constexpr std::uint32_t kWidth = kPhoneWidth, kHeight = kPhoneHeight;
  const std::string name = "Lake-Side-Cafe-Wifi-5G";
  start_on("wifi", "en", kWidth, kHeight, kLargestTextScale);
  talvio::test::NmMock nm(desktop_->bus(), R"({"Connectivity": 4})");
  const talvio::State state = offer_secured_network(nm, name);

  e2e::draw_as_the_program_in_english(kLargestTextScale);
  const Element tree = talvio::view(state);
  const auto row = e2e::region_sending(
      e2e::laid_out(tree, kWidth, kHeight).hit_regions,
      [](const Msg& m) { return std::holds_alternative<Msg::SelectNetwork>(m.value); });
  ASSERT_TRUE(row) << "no row for the network";
  const auto* item = tree::item(tree, name);
  ASSERT_TRUE(item);
  const auto lines = row_lines(*item, *row, kWidth, kHeight);
  ASSERT_GE(lines.size(), 2u) << "the name was not cut: the case shows nothing";
  fenra::SoftwareCanvas canvas(kWidth, kHeight);
  ASSERT_GT(canvas.measure_text(name, canvas.responsive_font_size(16) / kLargestTextScale),
            lines.front().area.width)
      << "the name fits at its least size: the case shows nothing";
  // Laid out here, the lines are the name's parts, each line but the last ending at a hyphen.
  std::string joined;
  std::vector<fenra::Rect> areas;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    joined += lines[i].text;
    if (i + 1 < lines.size()) {
      EXPECT_EQ(lines[i].text.back(), '-') << "\"" << lines[i].text << "\" is cut inside a part";
    }
    areas.push_back(lines[i].area);
  }
  EXPECT_EQ(joined, name);
  const RgbaImage expected = drawn_here(tree, kWidth, kHeight);
  fenra::set_text_scale(1);
  ASSERT_TRUE(launch());
  // The window draws the name on those lines, one line of ink on each.
  const auto shot = expect_shown_as_laid_out(expected, areas);
  ASSERT_TRUE(shot);
  const fenra::Rect title{areas.front().x, areas.front().y, areas.front().width,
                          areas.back().y + areas.back().height - areas.front().y};
  EXPECT_EQ(ink_bands(*shot, title).size(), lines.size()) << "the lines of ink are not the name's";
  stop();
}

// A mount point whose last folder is too wide for its line even at its least size used to be cut
// at that size too, half as tall as the rows around it and no easier to read: it is cut at the
// value's own size, its lines as far apart as that size's line height.
TEST_F(LongValuesWindow, AMountPointCutByWidthIsDrawnAtItsOwnSize) {
  constexpr float kTextScale = 2;
  const std::string mount =
      "/media/kirsi/Backup/Photographs-and-videos-of-the-summer-holidays-in-Lapland-2024";
  start_on("", "en", kPhoneWidth, kPhoneHeight, kTextScale);
  restore_on("storage");
  const std::string listing = "/dev/root 1000 400 600 40% " + mount;
  desktop_->tools().install_script(
      "df", "echo \"Filesystem 1-blocks Used Available Capacity Mounted on\"\necho \"" + listing +
                "\"\n");

  e2e::draw_as_the_program_in_english(kTextScale);
  talvio::State state;
  state.page = Page::Storage;
  state.storage_entries = {{mount, 400, 1000}};
  const Element tree = talvio::view(state);
  const auto record = e2e::laid_out(tree, kPhoneWidth, kPhoneHeight);
  const Element::ListItem* item = nullptr;
  for (const Element* e : tree::walk(tree))
    if (const auto* li = e->as<Element::ListItem>(); li && li->detail == mount) item = li;
  ASSERT_TRUE(item) << "no row shows the mount point";
  std::optional<fenra::Rect> row;
  for (const auto& r : record.hit_regions)
    if (r.accessible_name == fenra::list_item_name(*item)) row = r.rect;
  ASSERT_TRUE(row);
  const auto lines = row_lines(*item, *row, kPhoneWidth, kPhoneHeight, true);
  ASSERT_GE(lines.size(), 2u) << "the mount point was not cut: the case shows nothing";
  fenra::SoftwareCanvas canvas(kPhoneWidth, kPhoneHeight);
  const float own = canvas.responsive_font_size(14);
  ASSERT_GT(canvas.measure_text(mount, own / kTextScale), lines.front().area.width)
      << "the mount point fits at its least size: the case shows nothing";
  std::vector<fenra::Rect> areas;
  for (const auto& l : lines) {
    EXPECT_FLOAT_EQ(l.size, own) << "\"" << l.text << "\" is drawn below the value's size";
    areas.push_back(l.area);
  }
  const float line_height = fenra::text_line_metrics(canvas, own).line_height;
  const auto shot = launch_and_expect_shown(tree, areas);
  ASSERT_TRUE(shot);
  // On the screen: one line of ink per line, spread over the height of that many lines of the
  // value's own size.
  const fenra::Rect value{areas.front().x, areas.front().y, areas.front().width,
                          areas.back().y + areas.back().height - areas.front().y};
  const auto bands = ink_bands(*shot, value);
  ASSERT_EQ(bands.size(), lines.size()) << "the lines of ink are not the value's lines";
  EXPECT_GE(static_cast<float>(bands.back().second - bands.front().first),
            static_cast<float>(lines.size() - 1) * line_height)
      << "the lines are closer together than the value's own line height";
  stop();
}

}  // namespace
