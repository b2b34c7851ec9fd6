// The real program under a private headless sway with a theme that is hostile or changes under
// it: a small theme whose references would copy one long text many times is refused within a
// small memory, the window coming up with the built-in theme and its notice; a theme font cut
// short while the program runs costs it nothing; a large font named at many weights is held
// once, also within a memory limit; and no theme is taken from the working directory through a
// relative folder name.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "program_fixture.h"
#include "util/sanitizer.h"
#include "support/temp_env.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using talvio::test::Bus;
using talvio::test::write_file;

// The built-in theme's notice across the top of the window: its red.
bool shows_fallback_notice(const test_support::RgbaImage& img) {
  const unsigned char* p = img.at(4, 4);
  return p[0] > 160 && p[1] < 60 && p[2] < 60;
}

TEST(HostileTheme, OneLongTextNamedManyTimesIsRefusedAndTheBuiltInThemeShows) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  talvio::test::TempDir themes("hostile-theme");
  // About 1 MB: one gradient holding a 1 MB text, named 600 times.
  std::string refs;
  for (int i = 0; i < 600; ++i) refs += std::string(i ? "," : "") + "\"@g\"";
  fs::create_directories(themes.path() / "default");
  write_file(themes.path() / "default/theme.json", R"({"gradients":{"g":{"type":"linear","pad":")" +
                                                       std::string(1 << 20, 'x') +
                                                       R"("}},"filler":[)" + refs + "]}");
  ASSERT_TRUE(desktop.launch({.env = {"FENRA_THEMES_DIR=" + themes.path().string()}}));
  const pid_t pid = desktop.program().pid;
  auto shot = desktop.settled_shot(40);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(shows_fallback_notice(*shot));
  const auto peak = e2e::process_status_kb(pid, "VmHWM");
  ASSERT_TRUE(peak);
  EXPECT_LT(*peak, 200u * 1024) << "peak resident set in kB";
  ASSERT_EQ(desktop.stop(), 0) << desktop.program().err();
  EXPECT_NE(desktop.program().out().find(
                "references to gradients and inset stacks expand to more than 8388608 bytes"),
            std::string::npos)
      << desktop.program().out();
}

TEST(HostileTheme, ATitleFontCutShortWhileTheProgramRunsCostsItNothing) {
  const fs::path font = "/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf";
  if (!fs::exists(font)) GTEST_SKIP() << font << " is not installed";
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  // The repository's theme, with a font of its own for the page titles.
  talvio::test::TempDir themes("title-font-theme");
  const fs::path theme = themes.path() / "default";
  fs::copy(fs::path(TALVIO_SOURCE_DIR) / "themes/default", theme, fs::copy_options::recursive);
  std::string json = *talvio::test::read_file(theme / "theme.json");
  const auto brace = json.find('{');
  ASSERT_NE(brace, std::string::npos);
  json.insert(
      brace + 1,
      R"("fonts":{"sora":{"name":"Title","sources":[{"weight":700,"path":"fonts/title.ttf"}]}},)");
  write_file(theme / "theme.json", json);
  fs::create_directories(theme / "fonts");
  fs::copy_file(font, theme / "fonts/title.ttf");

  ASSERT_TRUE(desktop.launch({.env = {"FENRA_THEMES_DIR=" + themes.path().string()}}));
  auto& first = desktop.program();
  const auto home = desktop.settled_shot();
  ASSERT_TRUE(home);
  EXPECT_FALSE(shows_fallback_notice(*home));

  // The font file is cut to nothing; then a page with a new title is asked for, by a second
  // start handing it over.
  fs::resize_file(theme / "fonts/title.ttf", 0);
  auto second = test_support::spawn({TALVIO_EXE, "--screen", "wifi"},
                                    desktop.env({"SPDLOG_LEVEL=warn"}), desktop.dir(), "second");
  EXPECT_EQ(second.wait(20000ms), 0) << second.err();
  bool changed = false;
  int ended = -1;
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!changed && std::chrono::steady_clock::now() < end) {
    auto shot = desktop.settled_shot();
    changed = shot && !e2e::same_top_rows(*shot, *home);
    if ((ended = first.wait(0ms)) >= 0) break;
  }
  EXPECT_TRUE(changed) << "the window never showed the page handed over";
  ASSERT_EQ(ended, -1) << "the program ended with status " << ended << ": " << first.err();
  EXPECT_EQ(desktop.stop(), 0) << first.err();
  EXPECT_EQ(talvio::test::read_file(desktop.state_home() / "talvio-settings/state.bin"),
            std::optional<std::string>("wifi"));
}

// The repository's theme with one large font (a CJK collection of 19.5 MB) named at `weights`
// weights of one family; the folder holding the theme folder.
fs::path theme_with_font_weights(const talvio::test::TempDir& themes, const fs::path& font,
                                 int weights) {
  const fs::path theme = themes.path() / "default";
  fs::copy(fs::path(TALVIO_SOURCE_DIR) / "themes/default", theme, fs::copy_options::recursive);
  std::string sources;
  for (int i = 0; i < weights; ++i) {
    sources += std::string(i ? "," : "") + R"({"weight":)" + std::to_string(100 + 10 * i) +
               R"(,"path":"fonts/cjk.ttc"})";
  }
  std::string json = *talvio::test::read_file(theme / "theme.json");
  json.insert(json.find('{') + 1, R"("fonts":{"cjk":{"name":"CJK","sources":[)" + sources + "]}},");
  write_file(theme / "theme.json", json);
  fs::create_directories(theme / "fonts");
  fs::copy_file(font, theme / "fonts/cjk.ttc");
  return themes.path();
}

const fs::path kLargeFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

TEST(HostileTheme, ALargeFontNamedAtTwentyWeightsIsHeldOnce) {
  if (!fs::exists(kLargeFont)) GTEST_SKIP() << kLargeFont << " is not installed";
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  // The peak resident set of a window whose theme names the font at 1 and at 20 weights.
  std::uint64_t peak_kb[2] = {};
  const int weights[2] = {1, 20};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(weights[run]);
    talvio::test::TempDir themes("large-font-theme");
    const auto dir = theme_with_font_weights(themes, kLargeFont, weights[run]);
    ASSERT_TRUE(desktop.launch({.env = {"FENRA_THEMES_DIR=" + dir.string()}}));
    const auto shot = desktop.settled_shot(40);
    ASSERT_TRUE(shot);
    EXPECT_FALSE(shows_fallback_notice(*shot));
    peak_kb[run] = e2e::process_status_kb(desktop.program().pid, "VmHWM").value_or(0);
    ASSERT_EQ(desktop.stop(), 0) << desktop.program().err();
  }
  // A second copy of the font would add its 19 MB.
  EXPECT_LT(peak_kb[1], peak_kb[0] + 8 * 1024)
      << "kB at the peak with 1 weight: " << peak_kb[0] << ", with 20: " << peak_kb[1];
}

TEST(HostileTheme, ALargeFontNamedAtEightyWeightsShowsTheWindowWithinAMemoryLimit) {
  if (!fs::exists(kLargeFont)) GTEST_SKIP() << kLargeFont << " is not installed";
  if (fenra::kAddressSanitizer)
    GTEST_SKIP() << "no address-space limit under the address sanitizer, which reserves more";
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  talvio::test::TempDir themes("large-font-theme");
  const auto dir = theme_with_font_weights(themes, kLargeFont, 80);
  // 80 copies of the font would take 1.6 GB of the 1.5 GB of address space.
  ASSERT_TRUE(desktop.launch(
      {.env = {"FENRA_THEMES_DIR=" + dir.string()},
       .argv = {"/bin/sh", "-c", "ulimit -v 1500000 && exec \"$0\" --light", TALVIO_EXE}}))
      << desktop.program().err();
  const auto shot = desktop.settled_shot(40);
  ASSERT_TRUE(shot);
  EXPECT_FALSE(shows_fallback_notice(*shot));
  EXPECT_EQ(desktop.program().wait(std::chrono::milliseconds(0)), -1)
      << "the program ended: " << desktop.program().err();
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

TEST(HostileTheme, RelativeThemeFoldersAreNotLookedUpFromTheWorkingDirectory) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  // The user's own theme: the repository's.
  fs::create_directories(desktop.home() / ".local/share/fenra/themes");
  fs::copy(fs::path(TALVIO_SOURCE_DIR) / "themes/default",
           desktop.home() / ".local/share/fenra/themes/default", fs::copy_options::recursive);
  // In the working directory, under both relative names, a theme that cannot be used: were it
  // read, the built-in theme and its notice would show instead.
  const fs::path cwd = desktop.dir();
  for (const char* folder : {"themes/default", "data/fenra/themes/default"}) {
    fs::create_directories(cwd / folder);
    write_file(cwd / folder / "theme.json", "{ not a theme");
  }
  const struct {
    const char* name;
    std::string env;
  } cases[] = {
      {"relative FENRA_THEMES_DIR", "FENRA_THEMES_DIR=themes"},
      {"relative XDG_DATA_HOME", "XDG_DATA_HOME=data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(desktop.launch({.env = {c.env}}));
    auto shot = desktop.settled_shot(40);
    ASSERT_TRUE(shot);
    EXPECT_FALSE(shows_fallback_notice(*shot)) << desktop.program().err();
    ASSERT_EQ(desktop.stop(), 0) << desktop.program().err();
  }
}

}  // namespace
