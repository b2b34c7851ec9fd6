// The built program's Apps page under a private headless sway, with desktop entries in the
// temporary home: the list takes the height left under the header, and entries with huge names
// neither stall the page nor draw more than a row can hold.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"
#include "support/temp_env.h"

namespace {

using namespace std::chrono_literals;
using test_support::RgbaImage;

std::string themes_dir() {
  return std::string(TALVIO_SOURCE_DIR) + "/themes";
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// Writes one desktop entry per name into the home's own applications folder.
void write_entries(const e2e::Desktop& desktop, const std::vector<std::string>& names) {
  const auto folder = desktop.home() / ".local/share/applications";
  std::filesystem::create_directories(folder);
  for (std::size_t i = 0; i < names.size(); ++i)
    talvio::test::write_file(
        folder / ("entry" + std::to_string(i) + ".desktop"),
        "[Desktop Entry]\nType=Application\nName=" + names[i] + "\nExec=true\n");
}

// One run of pixel rows holding ink (anything unlike the page's background) in a column band.
struct InkBand {
  int top = 0, bottom = 0;  // bottom exclusive
  int height() const { return bottom - top; }
};

// The runs of rows in [top, bottom) whose pixels between x0 and x1 differ from the page colour
// (read at the band's left edge of the first row).
std::vector<InkBand> ink_bands(const RgbaImage& img, int x0, int x1, int top, int bottom) {
  const unsigned char* page = img.at(x0, top);
  std::vector<InkBand> bands;
  bool open = false;
  for (int y = top; y < bottom; ++y) {
    bool ink = false;
    for (int x = x0; x < x1 && !ink; ++x)
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(img.at(x, y)[c]) - int(page[c])) > 40) ink = true;
    if (ink && !open) bands.push_back({y, y + 1});
    if (ink) bands.back().bottom = y + 1;
    open = ink;
  }
  return bands;
}

// Starts the program on the Apps page, as the page of a run that crashed comes back.
::testing::AssertionResult launch_on_apps_page(e2e::Desktop& desktop) {
  const auto state_dir = desktop.state_home() / "talvio-settings";
  std::filesystem::create_directories(state_dir);
  talvio::test::write_file(state_dir / "state.bin", "apps");
  talvio::test::write_file(state_dir / "session.json",
                           R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})");
  return desktop.launch({.env = {"FENRA_THEMES_DIR=" + themes_dir(), "SPDLOG_LEVEL=warn"}});
}

// Twelve applications whose names have the same ink height (capitals and digits, no
// descenders): a title cut by the list's edge shows as a shorter band. Leading digits sort
// them before any entry the machine's own folders hold.
std::vector<std::string> twelve_names() {
  std::vector<std::string> names;
  for (int i = 1; i <= 12; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "0 TOOL %02d", i);
    names.push_back(name);
  }
  return names;
}

TEST(AppsPageWindow, TheListTakesTheHeightLeftUnderTheHeader) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  write_entries(desktop, twelve_names());
  ASSERT_TRUE(launch_on_apps_page(desktop)) << desktop.program().err();
  // In the titles' column the header's back arrow and title come first, then one band per
  // row's title; the list shows once the entries are read.
  const int x0 = 40, x1 = 400;
  std::optional<RgbaImage> shot;
  std::vector<InkBand> titles;
  const bool listed = eventually(
      [&] {
        shot = desktop.settled_shot();
        if (!shot) return false;
        titles = ink_bands(*shot, x0, x1, 0, shot->height);
        if (!titles.empty()) titles.erase(titles.begin());
        return titles.size() >= 2;
      },
      20000ms);
  ASSERT_TRUE(listed) << "the list never showed\n" << desktop.program().err();
  desktop.rig().screenshot(desktop.dir() + "/apps.png");
  std::string seen;
  for (const auto& b : titles)
    seen += std::to_string(b.top) + ".." + std::to_string(b.bottom) + " ";

  // Every title shown is whole: the list's edge cuts none of them.
  for (const auto& b : titles) EXPECT_EQ(b.height(), titles.front().height()) << seen;
  // The rows go on down to the window's bottom: less than one row's room is left under the
  // last title shown, where the list's edge and padding are.
  const int pitch = titles[1].top - titles[0].top;
  EXPECT_LT(shot->height - titles.back().bottom, pitch)
      << titles.size() << " of 12 titles shown: " << seen;
  std::printf("%zu of 12 rows shown at %dx%d\n", titles.size(), shot->width, shot->height);
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

// Twenty applications whose names are a megabyte each: reading and drawing them costs about
// what short names cost, so the list shows.
TEST(AppsPageWindow, TwentyNamesOfAMegabyteStillShowTheList) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  std::string filler;
  while (filler.size() < 1000000) filler += " APPLICATION WITH A NAME OF A MEGABYTE";
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    char start[16];
    std::snprintf(start, sizeof start, "0 HUGE %02d", i);
    names.push_back(start + filler);
  }
  write_entries(desktop, names);
  ASSERT_TRUE(launch_on_apps_page(desktop)) << desktop.program().err();
  std::optional<RgbaImage> shot;
  std::vector<InkBand> titles;
  const bool listed = eventually(
      [&] {
        shot = desktop.shot();
        if (!shot) return false;
        titles = ink_bands(*shot, 40, 400, 0, shot->height);
        if (!titles.empty()) titles.erase(titles.begin());
        return titles.size() >= 2;
      },
      20000ms);
  desktop.rig().screenshot(desktop.dir() + "/huge.png");
  ASSERT_TRUE(listed) << "the list did not show within 20 s\n" << desktop.program().err();
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

}  // namespace
