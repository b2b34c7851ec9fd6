// Tools that never answer: each run ends at its limit with the answer of a missing tool, and
// nothing the tool started is left running.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <csignal>
#include <string>

#include "fenra/child_process.h"
#include "stand_in_tool_time.h"
#include "support/fake_tools.h"
#include "support/process.h"
#include "system/command.h"

namespace talvio {
namespace {

using namespace std::chrono_literals;
using test::FakeTools;

// The process of that number has ended, or does within a minute (a killed process takes a
// moment to die, longer at the tools' lowered priority on a busy machine).
bool gone(pid_t pid) {
  return test::WatchedProcess(pid).ended_within(std::chrono::seconds(60));
}

TEST(ToolLimits, ToolThatNeverAnswersGivesTheEmptyTextAndIsEnded) {
  const test::ProgramToolLimits limits;
  struct Case {
    const char* what;
    const char* body;
  } cases[] = {
      {"silent and never ending", "echo $$ > \"$FAKE_DIR/pids\"\nexec sleep 300\n"},
      {"prints and never ends", "printf partial\necho $$ > \"$FAKE_DIR/pids\"\nexec sleep 300\n"},
      {"ends while its own child keeps the output open",
       "sleep 300 &\necho done\necho $! > \"$FAKE_DIR/pids\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTools tools;
    tools.install_script("slowtool", c.body);
    auto path = tools.first_on_path();
    const auto pids = tools.bin_dir() / "pids";
    // A limit far below the program's, so the test does not wait the read limit out; doubled
    // only when a busy machine had not even let the tool note its process by then, which the
    // checks below need. A tool at its lowered priority beside a few busy processes per core
    // can take seconds to get that far, so the doubling goes past the read limit, up to
    // `kLongest` (still far short of the tools' own 300-s sleep).
    constexpr std::chrono::milliseconds kLongest = 30s;
    for (std::chrono::milliseconds limit = 200ms;; limit = std::min(limit * 2, kLongest)) {
      SCOPED_TRACE(limit.count());
      std::filesystem::remove(pids);
      EXPECT_EQ(run_capture("slowtool", {"show"}, limit), "");
      const auto early = test::read_file(pids);
      const bool noted_early = early && !early->empty();
      std::filesystem::remove(pids);
      const CommandOutcome outcome = run_command("slowtool", {"show"}, Stdio::Capture, limit);
      EXPECT_TRUE(outcome.started);
      EXPECT_FALSE(outcome.waited);
      EXPECT_FALSE(outcome.exit_code.has_value());
      const auto pid_text = test::read_file(pids);
      const bool noted = pid_text && !pid_text->empty();
      if (!(noted_early && noted) && limit < kLongest) continue;
      ASSERT_TRUE(noted);
      EXPECT_TRUE(gone(std::stoi(*pid_text))) << "the tool's process is still there";
      EXPECT_EQ(fenra::running_tool_count(), 0u);
      break;
    }
  }
}

TEST(ToolLimits, OutputPastItsLimitGivesWhatAFailedReadGivesAndEndsTheTool) {
  // 1 MiB of 'o' from a byte source, or one byte more, or a stream without end.
  const std::string mib = std::to_string(tool_limit::kOutputBytes);
  struct Case {
    const char* what;
    std::string body;
    bool kept;
  } cases[] = {
      {"exactly the limit is kept", "head -c " + mib + " /dev/zero | tr '\\0' o\n", true},
      {"one byte more is not",
       "echo $$ > \"$FAKE_DIR/pids\"\nhead -c $((" + mib + " + 1)) /dev/zero | tr '\\0' o\n",
       false},
      {"a stream without end is cut off, not read for the whole limit",
       "echo $$ > \"$FAKE_DIR/pids\"\nexec yes\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTools tools;
    tools.install_script("talkative", c.body);
    auto path = tools.first_on_path();
    // The update check's limit: the stream must not be read for two minutes.
    const CommandOutcome outcome =
        run_command("talkative", {"check-update"}, Stdio::Capture, tool_limit::kUpdateCheck);
    EXPECT_TRUE(outcome.started);
    if (c.kept) {
      EXPECT_TRUE(outcome.waited);
      EXPECT_EQ(outcome.out.size(), tool_limit::kOutputBytes);
      EXPECT_EQ(outcome.out.find_first_not_of('o'), std::string::npos);
      continue;
    }
    EXPECT_FALSE(outcome.waited);
    EXPECT_EQ(outcome.out.size(), 0u);
    EXPECT_EQ(run_capture("talkative", {"show"}, tool_limit::kUpdateCheck).size(), 0u);
    const auto pid_text = test::read_file(tools.bin_dir() / "pids");
    ASSERT_TRUE(pid_text);
    EXPECT_TRUE(gone(std::stoi(*pid_text))) << "the tool's process is still there";
    EXPECT_EQ(fenra::running_tool_count(), 0u);
  }
}

TEST(ToolLimits, ToolWithinItsLimitAnswersAsBefore) {
  FakeTools tools;
  tools.install_script("quick", "sleep 0.1\nprintf 'ok'\nexit 3\n");
  auto path = tools.first_on_path();
  const CommandOutcome outcome = run_command("quick", {"x"}, Stdio::Capture, 10s);
  EXPECT_TRUE(outcome.waited);
  EXPECT_EQ(outcome.exit_code, 3);
  EXPECT_EQ(outcome.out, "ok");
}

TEST(ToolLimits, ToolsRunAtALoweredPriorityWithDefaultSignals) {
  FakeTools tools;
  tools.install_script("probe",
                       "cut -d' ' -f19 /proc/$$/stat\n"
                       "grep -E '^Sig(Ign|Blk)' /proc/self/status\n");
  auto path = tools.first_on_path();
  const auto old_pipe = std::signal(SIGPIPE, SIG_IGN);
  // At a lowered priority on a busy machine the probe may take a while: this is not about
  // the limit.
  const std::string out = run_capture("probe", {"x"}, 30s);
  std::signal(SIGPIPE, old_pipe);
  EXPECT_EQ(out, std::to_string(fenra::kToolNiceValue) +
                     "\nSigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

}  // namespace
}  // namespace talvio
