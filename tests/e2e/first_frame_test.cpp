// The real program under a private headless sway: nothing it runs at start-up competes with
// its first frame, and data that arrives later is on screen at once, without waiting for input
// or the periodic poll.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "program_fixture.h"
#include "support/upower_mock.h"

namespace {

using namespace std::chrono_literals;
using test_support::RgbaImage;
namespace fs = std::filesystem;

// Every tool the program may run while it starts and idles.
const std::vector<std::string> kTools = {
    "apt",          "bluetoothctl", "brightnessctl", "df",  "dnf",   "firewall-cmd",
    "fprintd-list", "getenforce",   "gsettings",     "ip",  "mmcli", "powerprofilesctl",
    "rfkill",       "systemctl",    "timedatectl",   "ufw", "wpctl"};

class FirstFrame : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop_.start()); }

  void TearDown() override {
    if (desktop_.running()) {
      EXPECT_EQ(desktop_.stop(), 0) << program_.err();
    }
  }

  // Starts the program (the fake tools reach sway through SWAYSOCK); true once its window is
  // mapped.
  bool launch(const std::vector<std::string>& extra) {
    std::vector<std::string> env{"SWAYSOCK=" + desktop_.rig().swaysock()};
    env.insert(env.end(), extra_env_.begin(), extra_env_.end());
    // Only the installed fake tools on PATH when asked: every other tool is missing and fails
    // at once.
    auto only = only_fake_tools_ ? tools_.only_on_path() : nullptr;
    return desktop_.launch({.args = extra, .env = env});
  }

  // Marks the last run as a crash on `page`, so that the next start restores it.
  void crashed_on(const std::string& page) {
    const fs::path dir = desktop_.state_home() / "talvio-settings";
    fs::create_directories(dir);
    std::ofstream(dir / "state.bin") << page;
    std::ofstream(dir / "session.json")
        << R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})";
  }

  void stop() { EXPECT_EQ(desktop_.stop(), 0) << program_.err(); }

  // Whether the running program has a library of that name mapped.
  bool mapped(std::string_view library) const {
    std::ifstream maps("/proc/" + std::to_string(program_.pid) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(library) != std::string::npos;
  }
  bool svg_renderer_loaded() const { return mapped("librsvg"); }

  std::vector<std::string> extra_env_;
  // Only the installed fake tools on PATH: every other tool is missing and fails at once.
  bool only_fake_tools_ = false;
  e2e::Desktop desktop_;
  talvio::test::BusRig& bus_ = desktop_.bus();
  talvio::test::FakeTools& tools_ = desktop_.tools();
  test_support::Child& program_ = desktop_.program();
};

TEST_F(FirstFrame, ToolsStartOnlyOnceTheWindowIsOnScreen) {
  // Each tool notes whether the program's window was mapped when it was started. Asking the
  // compositor takes a while on a busy machine, and a tool ended at its limit first notes
  // nothing: the tools are given longer.
  extra_env_.push_back(e2e::kStandInToolTime);
  for (const auto& tool : kTools)
    tools_.install_script(tool,
                          "if swaymsg -s \"$SWAYSOCK\" -t get_tree 2>/dev/null | grep -q "
                          "'\"app_id\": \"talvio-settings\"'; then w=mapped; else w=unmapped; fi\n"
                          "echo \"$n $1 $w\" >> \"$FAKE_DIR/window-at-start\"\n");
  // The sound page's entry work reads the audio devices too, whether the page is asked for on
  // the command line or comes back from a run that crashed on it.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool crashed_on_sound;
  } cases[] = {
      {"asked for", {"--screen", "sound"}, false},
      {"restored after a crash", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tools_.bin_dir() / "window-at-start");
    if (c.crashed_on_sound) crashed_on("sound");
    ASSERT_TRUE(launch(c.args)) << program_.err();
    // The first snapshot sweep runs the tools; wait until it has been under way for a while.
    std::string log;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(200ms);
      std::ifstream in(tools_.bin_dir() / "window-at-start");
      std::stringstream text;
      text << in.rdbuf();
      log = text.str();
      if (log.find("gsettings") != std::string::npos &&
          log.find("wpctl status") != std::string::npos && log.find("dnf") != std::string::npos)
        break;
    }
    stop();
    EXPECT_NE(log.find("gsettings"), std::string::npos) << log;
    // Only the sound page's own work lists the audio devices.
    EXPECT_NE(log.find("wpctl status mapped"), std::string::npos) << log;
    EXPECT_NE(log.find("dnf"), std::string::npos) << log;
    EXPECT_EQ(log.find("unmapped"), std::string::npos) << log;
  }
}

TEST_F(FirstFrame, BatteryDataIsDrawnAsSoonAsTheSnapshotArrives) {
  talvio::test::UpowerMock upower(bus_);
  // Each sweep begins with the modem and ends with the fingerprints; the power profile answers
  // late, so that a sweep's result arrives well after the loop turn that started it. No other
  // tool is there, so a sweep takes little more than that second.
  only_fake_tools_ = true;
  tools_.install("mmcli", "");
  tools_.install("fprintd-list", "");
  tools_.install_script("powerprofilesctl", "/bin/sleep 1; echo balanced\n");
  // Sweeps 30 s apart instead of the program's 5: a sweep's result then arrives long before the
  // next sweep may begin, time enough for screenshots on a busy machine (a few busy processes
  // per core) to show it between the two.
  extra_env_.push_back("TALVIO_TEST_TIMES=sweep-every=30000");
  const auto sweeps_started = [this] { return tools_.calls("mmcli").size(); };
  const auto sweeps_near_end = [this] { return tools_.calls("fprintd-list").size(); };

  // The battery page without a battery, as a sweep leaves it, pictured while the next sweep has
  // not begun. On a slow machine the picture can take longer than the pause between two sweeps;
  // the pause after the next sweep is used then.
  ASSERT_TRUE(launch({"--screen", "battery"})) << program_.err();
  std::optional<RgbaImage> without;
  std::size_t ended = 0;
  const auto setup_limit = std::chrono::steady_clock::now() + 120s;
  while (!without && std::chrono::steady_clock::now() < setup_limit) {
    while (sweeps_near_end() <= ended && std::chrono::steady_clock::now() < setup_limit)
      std::this_thread::sleep_for(50ms);
    if (sweeps_near_end() <= ended) break;
    ended = sweeps_near_end();
    if (sweeps_started() != ended) continue;
    auto img = desktop_.settled_shot();
    if (img && sweeps_started() == ended) without = std::move(img);
  }
  ASSERT_TRUE(without) << "no picture of the page between two sweeps";

  // The next sweep, which a poll turn starts at least 30 s after the first one, reads a
  // battery. Its result arrives about a second after that turn; a poll would only take it at a
  // later turn, the one that also starts the sweep after it. So the battery must be on screen
  // while no further sweep has begun. (A generous deadline, for a slow machine.)
  upower.setup_display_device({.state = 2, .percentage = 64.0, .time_to_empty = 5400});
  ASSERT_EQ(sweeps_started(), ended) << "the next sweep began before the battery was there";
  // The sweeps begun are counted right after each screenshot, and the count kept is the one
  // after the first screenshot of the battery, not after the one that confirms it: a slow
  // second screenshot must not give the next sweep time to begin.
  const auto limit = std::chrono::steady_clock::now() + 60s;
  bool shown = false;
  std::optional<RgbaImage> last;
  std::size_t started = 0;  // after the first screenshot of the picture `last` shows
  while (!shown && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(50ms);
    auto img = desktop_.shot();
    const auto begun = sweeps_started();
    if (!img) continue;
    const bool same = last && img->pixels == last->pixels;
    shown = same && img->width == without->width && img->pixels != without->pixels;
    if (!same) started = begun;
    last = std::move(img);
  }
  ASSERT_TRUE(shown) << "the battery page still looked as without a battery";
  EXPECT_EQ(started, ended + 1) << "the battery was drawn only when a later poll took the snapshot";
}

TEST_F(FirstFrame, ASecondStartDrawsTheSameIconsWithoutTheSvgRenderer) {
  // The repository's theme, whose home page rows carry SVG icons.
  extra_env_.push_back("FENRA_THEMES_DIR=" TALVIO_SOURCE_DIR "/themes");
  ASSERT_TRUE(launch({})) << program_.err();
  const auto first = desktop_.settled_shot();
  ASSERT_TRUE(first);
  EXPECT_TRUE(svg_renderer_loaded());
  stop();

  ASSERT_TRUE(launch({})) << program_.err();
  const auto second = desktop_.settled_shot();
  ASSERT_TRUE(second);
  EXPECT_FALSE(svg_renderer_loaded());
  EXPECT_EQ(second->width, first->width);
  EXPECT_TRUE(second->pixels == first->pixels) << "the icons came back different";
}

// Libraries loaded on first use stay unloaded by a window drawn in software: EGL and its Wayland
// window library, the SVG renderer when the icons come from the cache, and the font
// configuration library with its XML parser, which only cairo's text backend refers to.
TEST_F(FirstFrame, AWindowDrawnInSoftwareMapsNoLibraryItNeverCalls) {
  ASSERT_TRUE(launch({})) << program_.err();
  ASSERT_TRUE(desktop_.settled_shot());
  ASSERT_FALSE(svg_renderer_loaded());
  EXPECT_FALSE(mapped("libwayland-egl"));
  EXPECT_FALSE(mapped("libEGL"));
  EXPECT_FALSE(mapped("libfontconfig"));
  EXPECT_FALSE(mapped("libexpat"));
}

// The window as installed, with its theme, on any start after the first (whose icons the SVG
// renderer draws, with the libraries it brings): its English texts are plain ASCII, so neither
// the bidi library nor anything else a first frame does not call is loaded for it.
TEST_F(FirstFrame, AnEnglishWindowWithItsThemeMapsNoLibraryItsFirstFrameDoesNotCall) {
  extra_env_.push_back("FENRA_THEMES_DIR=" TALVIO_SOURCE_DIR "/themes");
  ASSERT_TRUE(launch({})) << program_.err();
  ASSERT_TRUE(desktop_.settled_shot());
  stop();

  ASSERT_TRUE(launch({})) << program_.err();
  ASSERT_TRUE(desktop_.settled_shot());
  for (const char* library :
       {"librsvg", "libfribidi", "libfontconfig", "libexpat", "libwayland-egl", "libEGL"})
    EXPECT_FALSE(mapped(library)) << library;
}

}  // namespace
