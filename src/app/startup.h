#pragma once
// The testable steps of start-up: language, command line, theme preference and variant, the
// environment handed to the toolkit, the logger and the theme line.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/page.h"
#include "app/theme_preference.h"
#include "fenra/app.h"
#include "system/command.h"

namespace spdlog {
class logger;
}

namespace talvio {

class State;

// The interface languages, the same ten codes the language page offers.
inline constexpr std::array<std::string_view, 10> LANGUAGES = {"en", "es", "zh", "hi", "fr",
                                                               "de", "pt", "ja", "ru", "ko"};

// The stored preference when it is one of the codes, else LANG cut at the first '_' or '.'
// when that is one, else "en".
std::string choose_language(const std::optional<std::string>& preference,
                            const std::optional<std::string>& lang);

struct CommandLine {
  std::optional<std::string> screen;  // the argument after the first --screen
  bool dark = false;                  // some argument is --dark
  bool light = false;                 // some argument is --light
};

// args: all arguments, the program's own name first. Unknown arguments are ignored.
CommandLine parse_command_line(const std::vector<std::string>& args);

// --dark wins over --light; without either the stored theme_mode decides.
ThemePreference theme_preference_for_run(const CommandLine& line,
                                         const std::optional<std::string>& theme_mode);

// Seconds since local midnight, 0 to 86399.
using LocalClock = std::function<std::uint32_t()>;
std::uint32_t local_seconds_since_midnight();

// Automatic is dark before 07:00:00 and from 19:00:00 on.
ThemeVariant theme_variant_for(ThemePreference preference, const LocalClock& clock);

// Captures XDG_ACTIVATION_TOKEN and WAYLAND_SOCKET for the toolkit; each leaves the environment
// only when it was taken (a token that is valid text and not empty, a socket that names an open
// descriptor). Call first thing in main, before any thread starts.
fenra::StartupRecord take_startup_environment();

// The process-wide logger: one line per event on standard output, level filter from
// SPDLOG_LEVEL, colour unless NO_COLOR is set to a non-empty text.
std::shared_ptr<spdlog::logger> init_logger();

// How start-up reaches the toolkit theme.
struct ThemeOps {
  // Loads the named theme and installs it as the active one; the error text on failure.
  std::function<std::optional<std::string>(std::string_view)> load_and_install;
  std::function<void(bool)> set_dark;
};

// Loads the "default" theme, sets the dark flag and logs the outcome.
void apply_theme(ThemePreference preference, ThemeVariant variant, const ThemeOps& ops,
                 spdlog::logger& log);

// Times of the program that only tests set, from TALVIO_TEST_TIMES: words "name=milliseconds"
// apart by blanks. "tool-least" is the least time any tool run is given (a test's stand-in
// tools run at the tools' lowered priority, and on a busy machine may take longer than a limit
// the test does not judge); "switch-off-settle" is how long a screen's switch-off left in doubt
// counts as dark; "sweep-every" how far apart the periodic snapshots start; "worker-end" how
// long the end of the run waits for the workers (a test's stand-in change that waits for the
// test may take longer on a busy machine); "bus-least" the least time any call to a service on
// a bus is given (a test's stand-in service that holds its answer until the test lets go). Any
// other word is ignored, and so is a value that is
// not a whole number or is negative. A value past kTestTimeBound is taken as kTestTimeBound, and
// a time between sweeps under kSweepFloor as kSweepFloor.
struct TestTimes {
  std::optional<std::chrono::milliseconds> tool_least;
  std::optional<std::chrono::milliseconds> switch_off_settle;
  std::optional<std::chrono::milliseconds> sweep_every;
  std::optional<std::chrono::milliseconds> worker_end;
  std::optional<std::chrono::milliseconds> bus_least;
  bool operator==(const TestTimes&) const = default;
};
// The most any test time is: far longer than a test waits, and short enough that a deadline
// or an age it is added to or compared with, in nanoseconds, stays within range. The variable
// is read in every build, so whatever it holds must leave the program working.
inline constexpr std::chrono::milliseconds kTestTimeBound = std::chrono::hours(1);
// The least time between the starts of two sweeps: each sweep runs tools and asks services, and
// sweeps one right after the other would keep a core busy with them.
inline constexpr std::chrono::milliseconds kSweepFloor{1000};
TestTimes parse_test_times(std::string_view text);
void apply_test_times(const TestTimes& times, State& state);
// The times of TALVIO_TEST_TIMES (its text; nothing while it is unset) taken into the run, with
// one line naming the variable and the times it gave, so that a run under them is told apart
// from a user's in its log.
void take_test_times(const std::optional<std::string>& text, State& state, spdlog::logger& log);

// Opens the page asked for on the command line before the window exists; the page's entry
// work is queued for after the first frame.
void apply_initial_page(State& state, Page page);

}  // namespace talvio
