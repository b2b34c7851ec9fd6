// What the pages show of the device, read into the state: the clock's texts and the theme's
// wallpaper.

#include "app/device_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/state.h"
#include "fenra/theme.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

using test::FixtureRoot;

// Wraps the fixture's folder as the system root, so the look-ups read the fixture's files, such as
// etc/timezone, and not the machine's.
SystemRoot root_of(const FixtureRoot& f) {
  return SystemRoot{f.root()};
}

// The date and time texts depend on the moment the test runs, so only their shape is checked. The
// time zone comes from the root's etc/timezone, and is UTC when that file is absent.
TEST(DeviceStatus, DateTimeTextsAndTimeZone) {
  FixtureRoot f;
  State state;
  refresh_datetime_text(state, root_of(f));
  EXPECT_TRUE(std::regex_match(state.date_text, std::regex(R"(\d{4}-\d{2}-\d{2})")));
  EXPECT_TRUE(std::regex_match(state.time_text, std::regex(R"(\d{2}:\d{2}:\d{2})")));
  EXPECT_EQ(state.time_zone, "UTC");
  // The trailing newline is written on purpose: the expected zone has none, so the read must strip
  // it.
  f.write("etc/timezone", "Europe/Helsinki\n");
  refresh_datetime_text(state, root_of(f));
  EXPECT_EQ(state.time_zone, "Europe/Helsinki");
  // A byte that is not valid UTF-8 makes the read drop the file's name and fall back to UTC,
  // rather than keep the zone read before.
  f.write("etc/timezone", "Europe/\xffHelsinki\n");
  refresh_datetime_text(state, root_of(f));
  EXPECT_EQ(state.time_zone, "UTC");
}

TEST(Wallpaper, TheThemesSizedPictureComesFirstThenItsSvgThenItsWebp) {
  test::TempDir theme_dir("wallpaper-theme");
  const auto& root = theme_dir.path();
  auto touch = [&](const std::filesystem::path& rel) {
    std::filesystem::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << "x";
  };
  // Three candidates, in falling preference: the sized picture in the light variant's folder, then
  // the svg, then the webp.
  touch("branding/light/wallpaper/1920x1080.jpg");
  touch("branding/wallpaper.svg");
  touch("branding/wallpaper.webp");
  fenra::Theme theme;
  theme.id = theme.name = "branded";
  theme.folder = root;
  fenra::set_active_theme(theme);
  // Light mode, to match the light folder the sized picture is put in.
  fenra::set_dark(false);

  State state;
  struct Step {
    const char* remove;  // taken away before the look-up
    std::optional<std::filesystem::path> expected;
  };
  const Step steps[] = {
      {nullptr, root / "branding/light/wallpaper/1920x1080.jpg"},
      {"branding/light/wallpaper/1920x1080.jpg", root / "branding/wallpaper.svg"},
      {"branding/wallpaper.svg", root / "branding/wallpaper.webp"},
      {"branding/wallpaper.webp", std::nullopt},
  };
  // Each step removes the current winner, so the next candidate in line must be found. The last
  // step leaves none and expects no path. The removed file is printed with any failure.
  for (const auto& step : steps) {
    if (step.remove) std::filesystem::remove(root / step.remove);
    find_theme_wallpaper(state);
    EXPECT_EQ(state.wallpaper_path,
              step.expected ? std::optional<std::string>(step.expected->string()) : std::nullopt)
        << (step.remove ? step.remove : "all present");
  }
  // The active theme is shared by the whole process, so it is put back for the tests that follow.
  fenra::set_active_theme(fenra::Theme{});  // back to a theme without pictures
}

TEST(Wallpaper, WithoutAThemePictureThePathIsCleared) {
  State state;
  state.wallpaper_path = "/old.png";
  // The earlier path is not kept when no theme picture is found.
  find_theme_wallpaper(state);
  EXPECT_EQ(state.wallpaper_path, std::nullopt);
}

}  // namespace
}  // namespace talvio
