// Audio through wpctl: the device lists, both volumes and the setters' arguments.
#include "system/audio.h"

#include <gtest/gtest.h>

#include "support/fake_tools.h"
#include "tool_fixture.h"

namespace talvio {
namespace {

using test::FakeTools;
using Calls = std::vector<std::vector<std::string>>;

// Sinks and sources come back in the order the status text lists them; the third field is true
// only for the entry marked as default, as the '*' line in the cases below shows.
TEST(AudioDevices, RecordedStatusGivesAudioSinksAndSourcesInOrder) {
  const auto lists = audio_devices_from_wpctl(test::tool_fixture("wpctl/status-several.txt"));
  EXPECT_EQ(lists.sinks, (std::vector<AudioDevice>{
                             {"Built-in Audio Earpiece", 47, false},
                             {"Built-in Audio Speaker", 49, true},
                             {"USB Audio Device Analog Stereo", 52, false},
                             {"WH-1000XM4", 79, false},
                         }));
  // The video block's sinks and sources and the audio streams contribute nothing.
  EXPECT_EQ(lists.sources, (std::vector<AudioDevice>{
                               {"Built-in Audio Headset Microphone", 48, false},
                               {"Built-in Audio Primary Microphone", 50, true},
                               {"USB Audio Device Mono", 53, false},
                           }));
}

TEST(AudioDevices, LineRules) {
  struct Case {
    const char* name;
    const char* status;
    AudioDeviceLists expected;
  };
  // Per case: the volume part is optional; an id must be a non-negative number in range, where
  // 4294967296 is too large and a leading '+' is accepted; a bad line is dropped without ending
  // the section; a colon-ended heading, a block other than Audio or an empty line ends collection;
  // trailing carriage returns are stripped and an empty name is kept.
  const Case cases[] = {
      {"source without volume part",
       "Audio\n ├─ Sources:\n │      48. USB Microphone\n",
       {{}, {{"USB Microphone", 48, false}}}},
      {"bad lines are skipped, later ones still read",
       "Audio\n ├─ Sinks:\n │      x7. Odd\n │      no dot here\n │      -3. Negative\n"
       " │      4294967296. Too big\n │  *   +9. Plus [vol: 1.50]\n",
       {{{"Plus", 9, true}}, {}}},
      {"a heading ending in a colon under Sinks stops collecting",
       "Audio\n ├─ Sinks:\n │      1. One\n │      Extra:\n │      2. Two\n ├─ Sources:\n"
       " │      3. Three\n",
       {{{"One", 1, false}}, {{"Three", 3, false}}}},
      {"sinks outside the audio block count for nothing",
       "Video\n ├─ Sinks:\n │      1. Cam\nSettings\n ├─ Sinks:\n │      2. X\n",
       {}},
      {"an empty line ends the audio block",
       "Audio\n ├─ Sinks:\n │      1. One\n\n ├─ Sinks:\n │      2. Two\n",
       {{{"One", 1, false}}, {}}},
      {"carriage returns and an empty name",
       "Audio\r\n └─ Sinks:\r\n        5.  [vol: 0.50]\r\n",
       {{{"", 5, false}}, {}}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(audio_devices_from_wpctl(c.status), c.expected) << c.name;
}

// Volumes are printed with two decimals after rounding, so 0.456 becomes 0.46, and values above 1
// stay as they are: 1.5 gives 1.50 rather than 1.00.
TEST(AudioVolumeArgument, TwoDecimalsRoundedNotClamped) {
  const std::pair<float, const char*> cases[] = {
      {0.456f, "0.46"}, {1.0f, "1.00"}, {0.0f, "0.00"}, {1.5f, "1.50"}, {0.3f, "0.30"},
  };
  for (auto [volume, text] : cases) EXPECT_EQ(wpctl_volume_argument(volume), text);
}

// Mute is passed as 0 or 1, and set_default_audio_device passes its id exactly as given, even 0.
TEST(AudioOperations, SettersPassExactArguments) {
  FakeTools tools;
  tools.install("wpctl", "", 1, "error\n");  // a failing tool: each setter says it was refused
  // The returned guard is kept in a variable so that the PATH it sets holds for every call below.
  const auto path = tools.only_on_path();
  EXPECT_FALSE(set_sink_volume(0.456f));
  EXPECT_FALSE(set_source_volume(1.0f));
  EXPECT_FALSE(set_sink_mute(false));
  EXPECT_FALSE(set_source_mute(true));
  set_default_audio_device(47);
  set_default_audio_device(0);
  EXPECT_EQ(tools.calls("wpctl"), (Calls{
                                      {"set-volume", "@DEFAULT_AUDIO_SINK@", "0.46"},
                                      {"set-volume", "@DEFAULT_AUDIO_SOURCE@", "1.00"},
                                      {"set-mute", "@DEFAULT_AUDIO_SINK@", "0"},
                                      {"set-mute", "@DEFAULT_AUDIO_SOURCE@", "1"},
                                      {"set-default", "47"},
                                      {"set-default", "0"},
                                  }));
}

TEST(AudioOperations, ReadersUseRecordedAnswers) {
  FakeTools tools;
  // Each respond pairs an exact argument list with the recorded text the fake prints for it.
  tools.respond("wpctl", {"status"}, test::tool_fixture("wpctl/status-several.txt"));
  tools.respond("wpctl", {"get-volume", "@DEFAULT_AUDIO_SINK@"},
                test::tool_fixture("wpctl/get-volume.txt"));
  tools.respond("wpctl", {"get-volume", "@DEFAULT_AUDIO_SOURCE@"},
                test::tool_fixture("wpctl/get-volume-muted.txt"));
  const auto path = tools.only_on_path();
  // The default sink's recorded answer reads as 0.55 unmuted, and the source's as 0.40 with the
  // mute flag set.
  EXPECT_EQ(sink_volume(), std::make_pair(0.55f, false));
  EXPECT_EQ(source_volume(), std::make_pair(0.40f, true));
  const auto lists = list_audio_devices();
  EXPECT_EQ(lists.sinks.size(), 4u);
  EXPECT_EQ(lists.sources.size(), 3u);
}

// With no wpctl to run, the source volume falls back to half volume unmuted and the device lists
// come back empty.
TEST(AudioOperations, MissingToolGivesFallbacks) {
  FakeTools tools;
  const auto path = tools.only_on_path();
  EXPECT_EQ(source_volume(), std::make_pair(0.5f, false));
  EXPECT_EQ(list_audio_devices(), AudioDeviceLists{});
  EXPECT_FALSE(set_sink_volume(0.2f));  // nothing to run, nothing taken
}

}  // namespace
}  // namespace talvio
