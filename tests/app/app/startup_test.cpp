/*
 * Tests the startup helpers: picking a language, parsing the command line, choosing and applying a
 * theme, taking launch variables out of the environment, reading the test-times variable and
 * opening the first page. Most tests are tables of inputs and expected results; the log tests
 * capture spdlog output as text. The environment tests set variables per case with ScopedEnv and
 * read them back with getenv to see which were removed.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "../system/stand_in_tool_time.h"
#include "app/state.h"
#include "system/bus_link.h"
#include "support/fake_tools.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

using test::ScopedEnv;

TEST(Language, PreferenceThenLangThenEnglish) {
  using O = std::optional<std::string>;
  struct Case {
    O preference, lang;
    std::string expected;
  };
  // A preference is used only when it is itself a known lowercase code: fr wins, but fr_FR and FR
  // fall through to LANG. LANG is cut at _ or ., so pt_BR.UTF-8 gives pt and ja.UTF-8 gives ja; C,
  // POSIX, empty, unknown codes and no value give en.
  const Case cases[] = {
      {std::nullopt, std::nullopt, "en"},  {std::nullopt, O("pt_BR.UTF-8"), "pt"},
      {std::nullopt, O("de_DE"), "de"},    {std::nullopt, O("ko"), "ko"},
      {std::nullopt, O("en_GB"), "en"},    {std::nullopt, O("C"), "en"},
      {std::nullopt, O("POSIX"), "en"},    {std::nullopt, O("xx_YY"), "en"},
      {std::nullopt, O("ja.UTF-8"), "ja"}, {std::nullopt, O(""), "en"},
      {O("fr"), O("de_DE.UTF-8"), "fr"},   {O("fr_FR"), O("de_DE.UTF-8"), "de"},
      {O("FR"), O("es_ES"), "es"},         {O("xx"), std::nullopt, "en"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(choose_language(c.preference, c.lang), c.expected)
        << c.preference.value_or("-") << " / " << c.lang.value_or("-");
}

TEST(CommandLineOptions, ScreenDarkAndLight) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> screen;
    bool dark, light;
  };
  // args[0] is the program name and is skipped, so a lone --dark sets nothing. --screen takes the
  // next argument whatever it is, even --dark, which still counts as a flag as well; a trailing
  // --screen and the --screen= form give no screen, the first --screen wins, and unknown options
  // are ignored.
  const Case cases[] = {
      {{"talvio-settings"}, std::nullopt, false, false},
      {{"talvio-settings", "--screen", "wifi"}, "wifi", false, false},
      {{"talvio-settings", "--screen"}, std::nullopt, false, false},
      {{"talvio-settings", "--screen", "--dark"}, "--dark", true, false},
      {{"talvio-settings", "--screen=wifi"}, std::nullopt, false, false},
      {{"talvio-settings", "--screen", "WIFI", "--screen", "sound"}, "WIFI", false, false},
      {{"talvio-settings", "--light", "--dark", "--bogus"}, std::nullopt, true, true},
      {{"--dark"}, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.screen, c.screen);
    EXPECT_EQ(line.dark, c.dark);
    EXPECT_EQ(line.light, c.light);
  }
}

TEST(ThemePreferenceForRun, DarkOptionWinsThenLightThenTheStoredMode) {
  using O = std::optional<std::string>;
  struct Case {
    std::vector<std::string> args;
    O mode;
    ThemePreference expected;
  };
  // --dark wins in either order and --light beats the stored mode; the mode matches only lowercase
  // dark or light, so Dark, automatic or no mode give Auto.
  const Case cases[] = {
      {{"p", "--light", "--dark"}, O("light"), ThemePreference::Dark},
      {{"p", "--dark", "--light"}, std::nullopt, ThemePreference::Dark},
      {{"p", "--light"}, O("dark"), ThemePreference::Light},
      {{"p"}, O("dark"), ThemePreference::Dark},
      {{"p"}, O("light"), ThemePreference::Light},
      {{"p"}, O("Dark"), ThemePreference::Auto},
      {{"p"}, O("automatic"), ThemePreference::Auto},
      {{"p"}, std::nullopt, ThemePreference::Auto},
  };
  for (const auto& c : cases)
    EXPECT_EQ(theme_preference_for_run(parse_command_line(c.args), c.mode), c.expected);
}

TEST(ThemeVariant, AutomaticFollowsTheLocalClock) {
  auto at = [](std::uint32_t h, std::uint32_t m, std::uint32_t s) {
    // The clock returns seconds since midnight, so 7:00:00 is 25200.
    return [=] { return h * 3600 + m * 60 + s; };
  };
  struct Case {
    LocalClock clock;
    ThemeVariant expected;
  };
  // Auto gives Light from 7:00:00 through 18:59:59 and Dark at every other second, both edges
  // included; a fixed preference ignores the clock.
  const Case cases[] = {
      {at(6, 59, 59), ThemeVariant::Dark},   {at(7, 0, 0), ThemeVariant::Light},
      {at(18, 59, 59), ThemeVariant::Light}, {at(19, 0, 0), ThemeVariant::Dark},
      {at(0, 0, 0), ThemeVariant::Dark},     {at(23, 59, 59), ThemeVariant::Dark},
  };
  for (const auto& c : cases)
    EXPECT_EQ(theme_variant_for(ThemePreference::Auto, c.clock), c.expected);
  auto noon = at(12, 0, 0);
  auto night = at(2, 0, 0);
  EXPECT_EQ(theme_variant_for(ThemePreference::Dark, noon), ThemeVariant::Dark);
  EXPECT_EQ(theme_variant_for(ThemePreference::Light, night), ThemeVariant::Light);
}

// Captures a logger's output as text; the pattern %l %v writes the level name, a space and the
// message, as the expected lines show.
struct CapturedLog {
  std::ostringstream text;
  std::shared_ptr<spdlog::logger> logger;
  CapturedLog() {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(text);
    sink->set_pattern("%l %v");
    logger = std::make_shared<spdlog::logger>("test", sink);
  }
};

TEST(ThemeAtStart, LoadedThemeIsInstalledAndLoggedWithTheVariant) {
  CapturedLog log;
  std::vector<std::string> calls;
  ThemeOps ops{[&](std::string_view name) -> std::optional<std::string> {
                 calls.push_back("load " + std::string(name));
                 return std::nullopt;
               },
               [&](bool dark) { calls.push_back(dark ? "dark" : "light"); }};
  // The load callback reports failure by returning a message, so nullopt counts as loaded; the
  // theme named default is loaded before the dark flag is set.
  apply_theme(ThemePreference::Auto, ThemeVariant::Dark, ops, *log.logger);
  EXPECT_EQ(calls, (std::vector<std::string>{"load default", "dark"}));
  EXPECT_EQ(log.text.str(), "info settings theme: default / Dark (preference: Auto)\n");
}

TEST(ThemeAtStart, UnloadableThemeIsWarnedAboutAndTheDarkFlagStillSet) {
  CapturedLog log;
  std::vector<std::string> calls;
  ThemeOps ops{[&](std::string_view) -> std::optional<std::string> { return "no such theme"; },
               [&](bool dark) { calls.push_back(dark ? "dark" : "light"); }};
  // A failed load still sets the variant's flag and puts the returned reason into the warning.
  apply_theme(ThemePreference::Light, ThemeVariant::Light, ops, *log.logger);
  EXPECT_EQ(calls, (std::vector<std::string>{"light"}));
  EXPECT_EQ(log.text.str(),
            "warning default theme not loadable (no such theme); falling back to embedded B/W. "
            "Install fenra-theme-default or set FENRA_THEMES_DIR.\n");
}

TEST(StartupEnvironment, OnlyATakenTokenOrSocketLeavesTheEnvironment) {
  int pair[2];
  // socketpair yields a descriptor that is open for the whole test, so its number is a valid
  // WAYLAND_SOCKET.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const std::string fd_text = std::to_string(pair[0]);
  struct Case {
    const char* what;
    std::optional<std::string> token, socket;
    std::optional<std::string> expected_token;
    std::optional<int> expected_fd;
    std::optional<std::string> token_left;   // what stays in the environment
    std::optional<std::string> socket_left;  // likewise
  };
  // Only values taken into the record are removed: an empty token, a token that is not valid text,
  // a non-numeric socket and a number that is not an open descriptor stay set. WAYLAND_DISPLAY is
  // left as it was in every case.
  const Case cases[] = {
      {"both valid", "tok-123", fd_text, "tok-123", pair[0], std::nullopt, std::nullopt},
      {"empty token", "", fd_text, std::nullopt, pair[0], "", std::nullopt},
      {"token not text", std::string("\xff\xfe"), std::nullopt, std::nullopt, std::nullopt,
       std::string("\xff\xfe"), std::nullopt},
      {"socket not a number", "t", "abc", "t", std::nullopt, std::nullopt, "abc"},
      {"socket not an open descriptor", "t", "987654", "t", std::nullopt, std::nullopt, "987654"},
      {"neither set", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedEnv token("XDG_ACTIVATION_TOKEN", c.token);
    ScopedEnv socket("WAYLAND_SOCKET", c.socket);
    ScopedEnv display("WAYLAND_DISPLAY", "wayland-7");
    fenra::StartupRecord record = take_startup_environment();
    EXPECT_EQ(record.activation_token, c.expected_token) << c.what;
    EXPECT_EQ(record.wayland_socket_fd, c.expected_fd) << c.what;
    const char* left = std::getenv("XDG_ACTIVATION_TOKEN");
    EXPECT_EQ(left ? std::optional<std::string>(left) : std::nullopt, c.token_left) << c.what;
    const char* socket_left = std::getenv("WAYLAND_SOCKET");
    EXPECT_EQ(socket_left ? std::optional<std::string>(socket_left) : std::nullopt, c.socket_left)
        << c.what;
    ASSERT_NE(std::getenv("WAYLAND_DISPLAY"), nullptr);
    EXPECT_STREQ(std::getenv("WAYLAND_DISPLAY"), "wayland-7");
  }
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(TestTimes, ReadsEachKnownNameInMillisecondsUpToTheBoundAndIgnoresTheRest) {
  using std::chrono::milliseconds;
  const std::optional<milliseconds> none;
  const milliseconds bound = kTestTimeBound;
  struct Case {
    const char* text;
    TestTimes times;
  };
  // The text is space-separated name=value pairs; the fields are, in order, tool-least,
  // switch-off-settle, sweep-every, worker-end and bus-least. Values above the bound, even ones
  // too large for 64 bits, become the bound, and sweep-every below kSweepFloor rises to it; signs,
  // units, hex, exponents, missing values and unknown names drop the pair.
  const Case cases[] = {
      {"", {}},
      {"tool-least=60000", {milliseconds(60000), none, none}},
      {"switch-off-settle=3000 tool-least=500 sweep-every=20000 worker-end=60000",
       {milliseconds(500), milliseconds(3000), milliseconds(20000), milliseconds(60000)}},
      {"tool-least=0", {milliseconds(0), none, none}},
      {"bus-least=60000 worker-end=1", {none, none, none, milliseconds(1), milliseconds(60000)}},
      {"bus-least=3600001", {none, none, none, none, bound}},
      {"  switch-off-settle=7  ", {none, milliseconds(7), none}},
      {"tool-least=3600000", {bound, none, none}},
      {"tool-least=3600001", {bound, none, none}},
      {"tool-least=9223372036854775807 switch-off-settle=9223372036854775807 "
       "sweep-every=9223372036854775807 worker-end=9223372036854775807",
       {bound, bound, bound, bound}},
      {"sweep-every=99999999999999999999", {none, none, bound}},
      // Sweeps right after one another would keep a core busy: at least a second apart.
      {"sweep-every=0", {none, none, kSweepFloor}},
      {"sweep-every=999", {none, none, kSweepFloor}},
      {"sweep-every=1001", {none, none, milliseconds(1001)}},
      {"tool-least=-1 switch-off-settle=-9223372036854775808 sweep-every=-99999999999999999999",
       {}},
      {"tool-least=5s switch-off-settle=+1 other=9 tool-least sweep-every=", {}},
      {"tool-least=12x tool-least=0x10 tool-least=1e3 tool-least=99999999999999999999z", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_test_times(c.text), c.times) << c.text;

  State state;
  apply_test_times({none, milliseconds(3000), milliseconds(20000), milliseconds(60000)}, state);
  EXPECT_EQ(state.output_job_limits.switch_off_settle, milliseconds(3000));
  EXPECT_EQ(state.sweep_interval, milliseconds(20000));
  EXPECT_EQ(state.worker_end_limit, milliseconds(60000));
  // An all-none set keeps the earlier values instead of resetting them.
  apply_test_times({}, state);
  EXPECT_EQ(state.output_job_limits.switch_off_settle, milliseconds(3000));
  EXPECT_EQ(state.sweep_interval, milliseconds(20000));
  EXPECT_EQ(state.worker_end_limit, milliseconds(60000));

  // A bus call's least time lengthens the shorter limits only, and going back to none gives
  // each its own again.
  apply_test_times({none, none, none, none, milliseconds(30000)}, state);
  // Worked numbers: with a 30000 least time kRead is granted 30000 while a 45000 limit stays
  // 45000; a least time of 0 gives kRead back unchanged.
  EXPECT_EQ(bus_limit::granted(bus_limit::kRead), milliseconds(30000));
  EXPECT_EQ(bus_limit::granted(milliseconds(45000)), milliseconds(45000));
  apply_test_times({none, none, none, none, milliseconds(0)}, state);
  EXPECT_EQ(bus_limit::granted(bus_limit::kRead), bus_limit::kRead);
}

TEST(TestTimes, TheProgramLogsOneLineNamingTheVariableAndTheTimesItTook) {
  const test::ProgramToolLimits restored;  // the stand-ins' least time comes back after
  // Unset logs nothing; a set variable logs one warning listing the taken times in field order
  // with values clamped, so the input's last pair comes first as tool-least=3600000; an empty
  // value logs none taken.
  const struct {
    std::optional<std::string> text;
    const char* logged;
  } cases[] = {
      {std::nullopt, ""},
      {"sweep-every=20000 worker-end=60000 tool-least=9223372036854775807",
       "warning TALVIO_TEST_TIMES is set, times for tests only (milliseconds, at most 3600000): "
       "tool-least=3600000 sweep-every=20000 worker-end=60000\n"},
      {"",
       "warning TALVIO_TEST_TIMES is set, times for tests only (milliseconds, at most "
       "3600000): none taken\n"},
  };
  for (const auto& c : cases) {
    CapturedLog log;
    State state;
    take_test_times(c.text, state, *log.logger);
    EXPECT_EQ(log.text.str(), c.logged) << c.text.value_or("unset");
  }
}

// A tool run's deadline is the least time added to the clock: whatever the variable holds, the
// tools still run and answer.
TEST(TestTimes, AToolLeastTimePastTheBoundStillLetsAToolRunAndAnswer) {
  const test::ProgramToolLimits restored;
  test::FakeTools tools;
  tools.install("probe", "ran\n");
  const auto path = tools.first_on_path();
  CapturedLog log;
  State state;
  // The value is cut to kTestTimeBound, so the tool's deadline stays representable and the call
  // below still runs and returns its output.
  take_test_times("tool-least=9223372036854775807", state, *log.logger);
  EXPECT_EQ(tool_limit::granted(tool_limit::kRead), kTestTimeBound);
  EXPECT_EQ(run_capture("probe", {"now"}), "ran\n");
  EXPECT_EQ(tools.calls("probe"), (std::vector<std::vector<std::string>>{{"now"}}));
}

TEST(InitialPage, OpensTheRequestedPageAndStartsItsEntryWorkAfterTheFirstFrame) {
  test::TempHome home;  // keeps the scan away from the real system bus
  State state;
  auto [tx, rx] = fenra::bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
  state.result_tx = std::move(tx);
  state.result_rx = std::move(rx);
  // The page is set at once, but its entry work, the Wi-Fi scan, is held with the startup jobs.
  apply_initial_page(state, Page::Wifi);
  EXPECT_EQ(state.page, Page::Wifi);
  // The scan waits for the first frame.
  EXPECT_FALSE(state.wifi_scanning);
  state.first_frame_presented();
  EXPECT_TRUE(state.wifi_scanning);
  auto result = state.result_rx.recv();  // the scan reports before the test ends
  ASSERT_TRUE(result);
  EXPECT_TRUE(std::holds_alternative<WorkerResult::WifiScan>(result->value));
}

TEST(StartupEnvironment, SessionRestoreRequestIsTakenOnlyWhenExactlyOneAndAlwaysLeaves) {
  const struct {
    std::optional<std::string> value;
    bool requested;
  } cases[] = {{"1", true}, {"true", false}, {"", false}, {std::nullopt, false}};
  for (const auto& c : cases) {
    ScopedEnv restore("FENRA_SESSION_RESTORE", c.value);
    fenra::StartupRecord record = take_startup_environment();
    EXPECT_EQ(record.session_restore_requested, c.requested) << c.value.value_or("<unset>");
    EXPECT_EQ(std::getenv("FENRA_SESSION_RESTORE"), nullptr);
  }
}

}  // namespace
}  // namespace talvio
