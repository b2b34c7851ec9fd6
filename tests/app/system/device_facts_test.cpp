/*
 * Checks the readers that turn files under sys/ and proc/ into battery, mains, backlight, memory
 * and uptime figures, and the functions that call brightnessctl and df or format byte counts and
 * display modes. Each reader takes a SystemRoot built from a FixtureRoot, a tree whose files a
 * test writes one by one, so any file can be left out or filled with bad text. Tool-backed
 * functions run against FakeTools, which answers with staged output and exit status and records
 * every argument list it received through calls(). current_user is checked with ScopedEnv setting
 * or removing USER for one scope.
 */
#include "system/device_facts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "support/fake_tools.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

using test::FakeTools;
using test::FixtureRoot;

// Wraps the fixture's folder as the root under which every reader resolves its sys/ and proc/
// paths.
SystemRoot root_of(const FixtureRoot& f) {
  return SystemRoot{f.root()};
}

TEST(DeviceFacts, BatteryFiguresComeFromTheFirstBatteryThatHasThem) {
  FixtureRoot f;
  f.write("sys/class/power_supply/AC/type", "Mains\n");
  f.write("sys/class/power_supply/AC/online", "1\n");
  f.write("sys/class/power_supply/BAT0/type", "Battery\n");
  // The leading plus sign is accepted: 4500000 comes back.
  f.write("sys/class/power_supply/BAT0/energy_full", "+4500000\n");
  // With both charge_full_design and energy_full_design present, the charge figure 5000000 is
  // expected, not the energy figure 1.
  f.write("sys/class/power_supply/BAT0/charge_full_design", "5000000\n");
  f.write("sys/class/power_supply/BAT0/energy_full_design", "1\n");
  // Blanks around the count are trimmed, giving 42.
  f.write("sys/class/power_supply/BAT0/cycle_count", " 42 \n");
  f.write("sys/class/power_supply/usb/type", "USB\n");
  f.write("sys/class/power_supply/usb/online", "1\n");
  auto root = root_of(f);
  EXPECT_EQ(read_battery_energy("full", root), std::optional<std::uint64_t>(4500000));
  EXPECT_EQ(read_battery_energy("full_design", root), std::optional<std::uint64_t>(5000000));
  EXPECT_EQ(read_battery_cycles(root), std::optional<std::uint32_t>(42));
  EXPECT_TRUE(read_ac_online(root));
}

TEST(DeviceFacts, MissingOrMalformedPowerFilesGiveTheFallbacks) {
  FixtureRoot f;
  f.write("sys/class/power_supply/BAT0/type", "Battery\n");
  // A negative figure is refused rather than wrapped into a huge unsigned value.
  f.write("sys/class/power_supply/BAT0/charge_full", "-5\n");
  // Text that is not a number gives no count.
  f.write("sys/class/power_supply/BAT0/cycle_count", "many\n");
  f.write("sys/class/power_supply/AC/type", "Mains\n");
  f.write("sys/class/power_supply/AC/online", "0\n");
  auto root = root_of(f);
  EXPECT_EQ(read_battery_energy("full", root), std::nullopt);
  EXPECT_EQ(read_battery_cycles(root), std::nullopt);
  EXPECT_FALSE(read_ac_online(root));

  // An empty tree has no power_supply folder at all: it gives no figures, and the mains counts as
  // offline.
  FixtureRoot empty;
  EXPECT_EQ(read_battery_energy("full", root_of(empty)), std::nullopt);
  EXPECT_FALSE(read_ac_online(root_of(empty)));
}

// Of several mains supplies the first one the folder lists with a readable "online" decides;
// later ones are not looked at.
TEST(DeviceFacts, TheFirstMainsSupplyListedDecides) {
  struct Case {
    const char* what;
    std::optional<std::string> first, second;  // "online" of each (none: no such file)
    bool online;
  };
  const Case cases[] = {
      {"first off, second on", "0\n", "1\n", false},
      {"first on, second off", "1\n", "0\n", true},
      {"first unreadable, second on", std::nullopt, "1\n", true},
      {"first neither 0 nor 1", " 2 \n", "1\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureRoot f;
    f.write("sys/class/power_supply/ACA/type", "Mains\n");
    f.write("sys/class/power_supply/ACB/type", "Mains\n");
    // Which is first is the folder listing's order, whatever the names.
    std::vector<std::string> listed;
    // Listing the folder here finds which name the reader meets first, so the "first" and "second"
    // files go to the right supply on any filesystem.
    for (const auto& e : std::filesystem::directory_iterator(f.root() / "sys/class/power_supply"))
      listed.push_back(e.path().filename().string());
    ASSERT_EQ(listed.size(), 2u);
    // An absent value leaves that supply without an "online" file.
    if (c.first) f.write("sys/class/power_supply/" + listed[0] + "/online", *c.first);
    if (c.second) f.write("sys/class/power_supply/" + listed[1] + "/online", *c.second);
    EXPECT_EQ(read_ac_online(root_of(f)), c.online);
  }
}

TEST(DeviceFacts, BacklightLevel) {
  struct Case {
    const char* what;
    std::optional<std::string> max, current;
    float expected;
  };
  // A missing device or a zero maximum falls back to 0.5. A missing current file reads as 50,
  // giving 50/255, about 0.196. A current of 50 against a maximum of 200 gives 0.25.
  const Case cases[] = {
      {"no backlight device", std::nullopt, std::nullopt, 0.5f},
      {"maximum of zero", "0\n", "10\n", 0.5f},
      {"maximum without current", "255\n", std::nullopt, 50.0f / 255.0f},
      {"both present", "200\n", "50\n", 0.25f},
  };
  for (const auto& c : cases) {
    FixtureRoot f;
    if (c.max || c.current) f.mkdir("sys/class/backlight/panel");
    if (c.max) f.write("sys/class/backlight/panel/max_brightness", *c.max);
    if (c.current) f.write("sys/class/backlight/panel/brightness", *c.current);
    EXPECT_FLOAT_EQ(backlight_level(root_of(f)), c.expected) << c.what;
  }
}

TEST(DeviceFacts, MemoryAndUptime) {
  struct Case {
    const char* what;
    std::string meminfo;
    std::pair<std::uint64_t, std::uint64_t> expected;
  };
  // The pair is total and used kB, where used is total less MemAvailable: 8000 - 3000 = 5000.
  // Without MemAvailable everything counts as used. A MemTotal that cannot be parsed is passed
  // over for a later one. An available figure of 20 against a total of 10 gives 0 rather than
  // wrapping.
  const Case cases[] = {
      {"total and available",
       "MemTotal:  8000 kB\nMemFree: 1 kB\nMemAvailable: 3000 kB\n",
       {8000, 5000}},
      {"no MemAvailable: all used", "MemTotal: 4096 kB\n", {4096, 4096}},
      {"unparsable line passed over", "MemTotal: x kB\nMemTotal: 100 kB\n", {100, 100}},
      {"available above total stops at 0", "MemTotal: 10 kB\nMemAvailable: 20 kB\n", {10, 0}},
  };
  for (const auto& c : cases) {
    FixtureRoot f;
    f.write("proc/meminfo", c.meminfo);
    EXPECT_EQ(read_meminfo(root_of(f)), c.expected) << c.what;
  }
  // A tree with neither proc file gives zeros for memory and uptime.
  FixtureRoot f;
  EXPECT_EQ(read_meminfo(root_of(f)), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
  EXPECT_EQ(read_uptime(root_of(f)), 0u);
  // Only the first field counts, and its fraction is dropped: 12345.99 reads as 12345.
  f.write("proc/uptime", "12345.99 54321.00\n");
  EXPECT_EQ(read_uptime(root_of(f)), 12345u);
}

TEST(DeviceFacts, UserFallsBackWithoutUSER) {
  {
    // USER is restored when the block ends, so the second check sees only its own setting.
    test::ScopedEnv user("USER", "alice");
    EXPECT_EQ(current_user(), "alice");
  }
  // std::nullopt removes USER for the rest of the test.
  test::ScopedEnv user("USER", std::nullopt);
  EXPECT_EQ(current_user(), "user");
}

TEST(DeviceFacts, BrightnessIsSetInWholePercentNeverBelowOne) {
  FakeTools tools;
  // The fake exits 1, so every call returns false, but each argument list is still recorded.
  tools.install("brightnessctl", "", 1);
  auto path = tools.first_on_path();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Traced against the list below: 0.4 becomes 40% and 1.0 becomes 100%. -0.2, 0, 0.004 (0.4%) and
  // NaN all become the floor of 1%. 0.016 (1.6%) rounds to 2%, and 7.0 is capped at 100%.
  for (float f : {0.4f, 1.0f, -0.2f, 0.0f, 0.004f, 0.016f, nan, 7.0f})
    EXPECT_FALSE(set_brightness(f));  // the tool refuses each
  EXPECT_EQ(tools.calls("brightnessctl"), (std::vector<std::vector<std::string>>{{"set", "40%"},
                                                                                 {"set", "100%"},
                                                                                 {"set", "1%"},
                                                                                 {"set", "1%"},
                                                                                 {"set", "1%"},
                                                                                 {"set", "2%"},
                                                                                 {"set", "1%"},
                                                                                 {"set", "100%"}}));
}

TEST(DeviceFacts, StorageFromDf) {
  FakeTools tools;
  // A mount point as long as the tool's output may be is cut as every fact is, at a character.
  const std::string endless = "/" + std::string(200'000, 'a');
  // This is 255 bytes of "/" and b's followed by a two-byte character that would end at byte 257,
  // so the cut leaves 255 bytes.
  const std::string wide = "/" + std::string(254, 'b') + "\u00e4\u00e4";
  tools.install("df",
                "Filesystem 1-blocks Used Available Capacity Mounted on\n"
                "/dev/root 1000 400 600 40% /\n"
                "/dev/sdb1 2000 10 1990 1% /media/my disk\n"
                "bad x 1 1 1% /bad\n"
                "short 1 2\n"
                "/dev/sdc1 3000 30 2970 1% " +
                    endless + "\n/dev/sdd1 4000 40 3960 1% " + wide + "\n");
  auto path = tools.first_on_path();
  // Each entry is mount point, used bytes and size. The header is skipped, and only the sixth
  // field is kept, so "/media/my disk" becomes "/media/my". A row whose size is not a number and a
  // row with three fields are dropped. The 200001-byte mount point is cut to 256 bytes.
  EXPECT_EQ(query_storage(), (std::vector<StorageEntry>{{"/", 400, 1000},
                                                        {"/media/my", 10, 2000},
                                                        {endless.substr(0, 256), 30, 3000},
                                                        {wide.substr(0, 255), 40, 4000}}));
  // df runs once, in byte units and POSIX format, as the fake records it.
  EXPECT_EQ(tools.calls("df"), (std::vector<std::vector<std::string>>{{"-B1", "-P", "/"}}));
  // With an empty fake folder as the only place searched, df is not found and the list is empty.
  FakeTools empty;
  auto only = empty.only_on_path();
  EXPECT_TRUE(query_storage().empty());
}

TEST(FormatBytes, ChoosesTheUnitByTheSizeAndRoundsHalfToEven) {
  // Counts below 1024 show as whole bytes, and counts below 1 MB as whole KB, so 1048575 bytes,
  // just under 1024 KB, shows as "1024 KB". From 1 GB there is one decimal. Halves go to the even
  // neighbour: 1536 is 1.5 KB and 2560 is 2.5 KB, and both show as "2 KB".
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1536, "2 KB"},
      {2560, "2 KB"},
      {1048575, "1024 KB"},
      {1048576, "1 MB"},
      {1073741824, "1.0 GB"},
      {1610612736, "1.5 GB"},
      {1099511627776, "1.0 TB"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(format_bytes(n), text) << n;
}

TEST(FormatModeLabel, SplitsResolutionAndRate) {
  // The part before "@" is split at "x" into width and height, and the part after becomes the rate
  // with " Hz". An empty rate is left out. Only the first "@" splits, so "a@b@c" keeps "b@c" as
  // its rate.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1920x1080@60.000", "1920 \xC3\x97 1080 \xC2\xB7 60.000 Hz"},
      {"1920x1080", "1920 \xC3\x97 1080"},
      {"1920x1080@", "1920 \xC3\x97 1080"},
      {"a@b@c", "a \xC2\xB7 b@c Hz"},
  };
  for (const auto& [mode, label] : cases) EXPECT_EQ(format_mode_label(mode), label) << mode;
}

}  // namespace
}  // namespace talvio
