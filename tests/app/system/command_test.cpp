/*
 * Checks run_capture and run_command against fake tools that FakeTools installs and that record
 * every argument list they receive. Each test installs tools, keeps the value from first_on_path
 * or only_on_path in a local for the rest of the test, runs commands, and then reads the recorded
 * calls back with calls(). The cases cover arguments passed without a shell, which output counts
 * as text, missing tools, standard input, exit status versus death by signal, the end-of-run rule
 * that only a ChangeRun may start tools, and the exact-match answers of FakeTools itself.
 */
#include "system/command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>

#include "support/end_of_run.h"
#include "support/fake_tools.h"

namespace talvio {
namespace {

using test::FakeTools;

// Each list must reach the tool exactly as given. The rows hold command substitution, globs,
// quotes and redirections, so a shell in between would either create the marker file or change the
// recorded lists.
TEST(RunCapture, PassesEachArgumentUnchangedWithoutAShell) {
  FakeTools tools;
  tools.install("probe", "ok\n");
  auto path = tools.first_on_path();
  test::TempDir scratch;
  const std::string marker = (scratch.path() / "touched").string();

  // An empty argument and one with an embedded newline are included because word splitting would
  // drop the first and split the second.
  const std::vector<std::vector<std::string>> cases = {
      {"show"},
      {"two words", "tab\there"},
      {"$(touch " + marker + ")", "`touch " + marker + "`", "; touch " + marker},
      {"*", "?", "~", "$HOME", "'quoted'", "\"dq\"", "a|b", "x > y", "<in"},
      {"", "line\nbreak", "--flag=value"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(run_capture("probe", args), "ok\n");
  }
  auto calls = tools.calls("probe");
  // This is an ASSERT because the loop below indexes calls by case number: one recorded call per
  // run_capture, in order.
  ASSERT_EQ(calls.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(calls[i], cases[i]) << "case " << i;
  EXPECT_FALSE(std::filesystem::exists(marker)) << "an argument was run by a shell";
}

// One row of the output table: what the fake tool writes to standard output and standard error,
// its exit code, and the text run_capture must return.
struct OutputCase {
  const char* what;
  std::string out;
  int exit_code;
  std::string err;
  std::string expected;
};

// run_capture returns standard output whatever the exit code (1 and 3 here), returns an empty
// string when that output is not valid UTF-8, and never includes standard error. The last two rows
// must finish within the 60 s limit while the tool writes 1 << 20 = 1048576 bytes to standard
// error, and 300000 bytes on each stream must come back whole.
TEST(RunCapture, ReturnsStandardOutputOnlyWhenItIsValidText) {
  const std::vector<OutputCase> cases = {
      {"plain output with newline", "hello\nworld\n", 0, "", "hello\nworld\n"},
      {"non-zero exit keeps the output", "x", 1, "", "x"},
      {"invalid UTF-8 gives nothing", std::string("ab\xff\xfe", 4), 0, "", ""},
      {"standard error alone gives nothing", "", 0, "some error\n", ""},
      {"multibyte text passes",
       "Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x82\xac\n",
       3, "warn",
       "Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x82\xac\n"},
      {"large error stream does not stall", "done", 0, std::string(1 << 20, 'e'), "done"},
      {"large output is read whole", std::string(300000, 'o'), 0, std::string(300000, 'e'),
       std::string(300000, 'o')},
  };
  for (const auto& c : cases) {
    // A fresh FakeTools for each row, so one row's installed output cannot answer for the next.
    FakeTools tools;
    tools.install("tool", c.out, c.exit_code, c.err);
    auto path = tools.first_on_path();
    // Far above what any case takes, even on a loaded machine: a stall never ends.
    EXPECT_EQ(run_capture("tool", {"a"}, std::chrono::seconds(60)), c.expected) << c.what;
  }
}

// With only the fake directory on PATH, an unknown name is not found. run_capture gives the empty
// string, and run_command reports started false, which tells a tool that never ran apart from one
// that ran and failed.
TEST(RunCapture, MissingToolGivesEmptyText) {
  FakeTools tools;
  auto path = tools.only_on_path();
  EXPECT_EQ(run_capture("talvio-no-such-tool", {"--help"}), "");
  CommandOutcome outcome = run_command("talvio-no-such-tool", {"x"});
  EXPECT_FALSE(outcome.started);
}

TEST(RunCapture, ToolReadsTheNullDeviceAsStandardInput) {
  FakeTools tools;
  // A tool that waited for input would hang here; the null device ends its read at once.
  tools.install_script("reader", "/bin/cat; printf 'eof'\n");
  auto path = tools.first_on_path();
  // cat copies the empty input, so the only output is the printed eof with no line feed.
  EXPECT_EQ(run_capture("reader", {"-"}), "eof");
}

// A normal exit fills exit_code with the status (100 here). A tool that kills itself with signal 9
// still counts as started but leaves exit_code empty, so a signal end is never read as a status.
TEST(RunCommand, ReportsExitStatusAndSignalEnd) {
  FakeTools tools;
  tools.install("exits", "", 100);
  tools.install_script("killed", "kill -9 $$\n");
  auto path = tools.first_on_path();
  auto a = run_command("exits", {"check-update"});
  EXPECT_TRUE(a.started);
  ASSERT_TRUE(a.exit_code.has_value());
  EXPECT_EQ(*a.exit_code, 100);
  auto b = run_command("killed", {"x"});
  EXPECT_TRUE(b.started);
  EXPECT_FALSE(b.exit_code.has_value());
}

// Inside an EndOfRun scope, a tool starts only while a ChangeRun is alive. The get-volume read
// returns empty text and the later set-mute 1 reports not started, so the final call list holds
// only set-mute 0.
TEST(ChangeRun, AtTheEndOfTheRunOnlyTheToolsOfChangesStart) {
  FakeTools tools;
  tools.install("wpctl", "Volume: 0.50\n");
  const auto path = tools.only_on_path();
  {
    test::EndOfRun end;
    EXPECT_EQ(run_capture("wpctl", {"get-volume"}), "");
    {
      ChangeRun change;
      EXPECT_EQ(run_command("wpctl", {"set-mute", "0"}).exit_code, 0);
    }
    // Past the change, the thread's tools are reads again.
    EXPECT_FALSE(run_command("wpctl", {"set-mute", "1"}).started);
  }
  EXPECT_EQ(tools.calls("wpctl"), (std::vector<std::vector<std::string>>{{"set-mute", "0"}}));
}

// respond matches only the whole argument list. {"devices"} is a prefix and {"devices Paired"} is
// a single argument containing a space, so both fall back to the install default. Every run is
// still recorded, which gives 4 calls.
TEST(FakeTools, AnswersByExactArgumentList) {
  FakeTools tools;
  tools.install("bt", "default\n");
  tools.respond("bt", {"devices", "Paired"}, "Device AA Phone\n");
  // A response can carry its own exit code. Here it is 1, and run_capture still returns the
  // output.
  tools.respond("bt", {"show"}, "Powered: yes\n", 1);
  auto path = tools.first_on_path();
  EXPECT_EQ(run_capture("bt", {"devices", "Paired"}), "Device AA Phone\n");
  EXPECT_EQ(run_capture("bt", {"show"}), "Powered: yes\n");
  EXPECT_EQ(run_capture("bt", {"devices"}), "default\n");
  EXPECT_EQ(run_capture("bt", {"devices Paired"}), "default\n");
  EXPECT_EQ(tools.calls("bt").size(), 4u);
}

// Output and arguments must round-trip byte for byte, including a NUL, a 0xff byte, quotes, shell
// syntax and a newline inside one argument.
TEST(FakeTools, AnswersKeepEveryByteOfOutputAndArguments) {
  FakeTools tools;
  const std::string odd = std::string("it's \x1f\xff\n%s $HOME `x`\n") + '\0' + "after\n";
  tools.install("t", std::string("plain 'quoted'\n"), 0);
  tools.respond("t", {"a'b", "two\nlines", "$HOME"}, odd, 4);
  auto path = tools.first_on_path();
  const auto hit = run_command("t", {"a'b", "two\nlines", "$HOME"});
  EXPECT_EQ(hit.out, odd);
  EXPECT_EQ(hit.exit_code, 4);
  // Only a prefix of the responded list, so the install default answers.
  EXPECT_EQ(run_capture("t", {"a'b"}), "plain 'quoted'\n");
}

}  // namespace
}  // namespace talvio
