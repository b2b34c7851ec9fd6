// The audio refresh job against a fake wpctl: what it reads and the one result it sends.
#include "app/audio_job.h"

#include <gtest/gtest.h>

#include "support/fake_tools.h"
#include "../system/tool_fixture.h"

namespace talvio {
namespace {

using test::FakeTools;
using Calls = std::vector<std::vector<std::string>>;

// The fake wpctl answers status with a fixture listing several devices and each get-volume with a
// fixed line; the one result sent must carry four sinks, three sources, the sink's 0.40 with its
// MUTED flag, and the source's 1.50, above 100 % and unmuted.
TEST(AudioRefreshJob, SendsListsAndBothVolumes) {
  FakeTools tools;
  tools.respond("wpctl", {"status"}, test::tool_fixture("wpctl/status-several.txt"));
  tools.respond("wpctl", {"get-volume", "@DEFAULT_AUDIO_SINK@"}, "Volume: 0.40 [MUTED]\n");
  tools.respond("wpctl", {"get-volume", "@DEFAULT_AUDIO_SOURCE@"}, "Volume: 1.50\n");
  // Held in a local for the whole test, across the job's calls to wpctl.
  const auto path = tools.only_on_path();
  auto [tx, rx] = fenra::bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
  send_audio_state(tx, 7);
  auto result = rx.try_recv();
  ASSERT_TRUE(result);
  const auto* audio = std::get_if<WorkerResult::Audio>(&result->value);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->sinks.size(), 4u);
  EXPECT_EQ(audio->sources.size(), 3u);
  EXPECT_FLOAT_EQ(audio->volume, 0.40f);
  EXPECT_TRUE(audio->muted);
  EXPECT_FLOAT_EQ(audio->mic_volume, 1.5f);
  EXPECT_FALSE(audio->mic_muted);
  EXPECT_EQ(audio->read_from, 7u);  // when the read started, handed back with what it found
  // All three calls must come in this order: status first, then the sink's volume, then the
  // source's.
  EXPECT_EQ(tools.calls("wpctl"), (Calls{{"status"},
                                         {"get-volume", "@DEFAULT_AUDIO_SINK@"},
                                         {"get-volume", "@DEFAULT_AUDIO_SOURCE@"}}));
}

TEST(AudioRefreshJob, AGoneReceiverStillLetsTheReadsRunAndTheJobEnd) {
  FakeTools tools;
  // The installed tool answers every call with the same line.
  tools.install("wpctl", "Volume: 0.30\n");
  const auto path = tools.only_on_path();
  auto [tx, rx] = fenra::bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
  { auto gone = std::move(rx); }
  send_audio_state(tx, 0);  // returns although nobody takes its result
  EXPECT_EQ(tools.calls("wpctl"),
            (std::vector<std::vector<std::string>>{{"status"},
                                                   {"get-volume", "@DEFAULT_AUDIO_SINK@"},
                                                   {"get-volume", "@DEFAULT_AUDIO_SOURCE@"}}));
}

}  // namespace
}  // namespace talvio
