// Desktop settings and the output volume read back through gsettings and wpctl.
#include <gtest/gtest.h>

#include "support/fake_tools.h"
#include "system/audio.h"
#include "system/desktop.h"
#include "tool_fixture.h"

namespace talvio {
namespace {

using test::FakeTools;

// Output true reads true even with exit status 1. Empty output reads false when the status is 0,
// but nullopt when the status is 1 with an error message. Output that is not UTF-8 reads nullopt.
TEST(GsettingsRead, BooleanKeys) {
  struct Case {
    const char* out;
    int exit_code;
    const char* err;
    std::optional<bool> expected;
  };
  const Case cases[] = {
      {"true\n", 0, "", true},
      {"false\n", 0, "", false},
      {"", 0, "", false},                                     // answered with nothing: false
      {"", 1, "No such key “show-banners”\n", std::nullopt},  // failed: the key was not read
      {"true\n", 1, "", true},            // the exit status alone does not matter
      {"tr\xff\n", 0, "", std::nullopt},  // not UTF-8: unknown
  };
  for (const Case& c : cases) {
    FakeTools tools;
    tools.install("gsettings", c.out, c.exit_code, c.err);
    const auto path = tools.only_on_path();
    EXPECT_EQ(read_gsettings_bool("org.gnome.desktop.notifications", "show-banners"), c.expected)
        << c.out;
    // Each row must call get with the schema and the key as separate arguments.
    EXPECT_EQ(tools.calls("gsettings"),
              (std::vector<std::vector<std::string>>{
                  {"get", "org.gnome.desktop.notifications", "show-banners"}}));
  }
}

TEST(GsettingsRead, MissingToolIsUnknown) {
  FakeTools tools;
  const auto path = tools.only_on_path();
  EXPECT_EQ(read_gsettings_bool("org.gnome.system.location", "enabled"), std::nullopt);
  EXPECT_EQ(
      read_gsettings_u32("org.gnome.settings-daemon.plugins.power", "sleep-inactive-ac-timeout"),
      std::nullopt);
}

// gsettings_u32_from accepts an optional uint32 prefix and a plus sign. It rejects a minus sign, a
// bare prefix, empty text and 4294967296, which is one past the largest 32-bit value. Each row
// then goes through a fake gsettings so that the tool read agrees with the parser.
TEST(GsettingsRead, UnsignedKeys) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"uint32 4700\n", 4700u},
      {"300\n", 300u},
      {"", std::nullopt},
      {"-5\n", std::nullopt},
      {"uint32 -5\n", std::nullopt},
      {"uint32\n", std::nullopt},
      {"+12\n", 12u},
      {"4294967296\n", std::nullopt},
  };
  for (auto [out, expected] : cases) {
    EXPECT_EQ(gsettings_u32_from(out), expected) << out;
    FakeTools tools;
    tools.install("gsettings", out);
    const auto path = tools.only_on_path();
    EXPECT_EQ(
        read_gsettings_u32("org.gnome.settings-daemon.plugins.color", "night-light-temperature"),
        expected)
        << out;
  }
}

// The volume and the MUTED tag are read separately. A volume that is missing, non-numeric,
// negative, not finite or too large for a float (1e39) falls back to 0.5, while a MUTED tag still
// counts. 1.50 is kept, so volumes above 1 are accepted.
TEST(SinkVolume, ParsesWpctlVolumeLine) {
  struct Case {
    const char* out;
    float volume;
    bool muted;
  };
  const Case cases[] = {
      {"Volume: 0.40 [MUTED]\n", 0.40f, true},
      {"Volume: 0.55\n", 0.55f, false},
      {"Volume: 1.50\n", 1.5f, false},
      {"", 0.5f, false},
      {"Volume:\n", 0.5f, false},
      {"Volume: loud [MUTED]\n", 0.5f, true},
      {"Volume: nan\n", 0.5f, false},
      {"Volume: NaN [MUTED]\n", 0.5f, true},
      {"Volume: inf\n", 0.5f, false},
      {"Volume: -inf\n", 0.5f, false},
      {"Volume: infinity\n", 0.5f, false},
      {"Volume: -0.30\n", 0.5f, false},
      {"Volume: 1e39\n", 0.5f, false},
  };
  for (const Case& c : cases) {
    const auto [volume, muted] = volume_from_wpctl(c.out);
    EXPECT_FLOAT_EQ(volume, c.volume) << c.out;
    EXPECT_EQ(muted, c.muted) << c.out;
  }
}

// wpctl is asked for @DEFAULT_AUDIO_SINK@ only, and the fixture output must parse to 0.55 unmuted.
TEST(SinkVolume, AsksWpctlForTheDefaultSink) {
  FakeTools tools;
  tools.install("wpctl", test::tool_fixture("wpctl/get-volume.txt"));
  const auto path = tools.only_on_path();
  EXPECT_EQ(sink_volume(), std::make_pair(0.55f, false));
  EXPECT_EQ(tools.calls("wpctl"),
            (std::vector<std::vector<std::string>>{{"get-volume", "@DEFAULT_AUDIO_SINK@"}}));
}

// Without wpctl the result is the same 0.5 unmuted fallback that empty output gives in the parse
// table.
TEST(SinkVolume, MissingWpctlGivesHalfVolumeUnmuted) {
  FakeTools tools;
  const auto path = tools.only_on_path();
  EXPECT_EQ(sink_volume(), std::make_pair(0.5f, false));
}

}  // namespace
}  // namespace talvio
