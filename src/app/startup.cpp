/*
 * Turns start-up inputs (stored preferences, arguments, environment variables and the clock) into
 * values the run uses, and applies some of them to the process and to State. Language, command
 * line and theme preference come from pure functions of their inputs. theme_variant_for reads the
 * clock only for the automatic preference, and apply_theme hands the variant to the toolkit
 * through ThemeOps. take_startup_environment removes the variables it takes so that child
 * processes never see them. Test times are parsed, logged once, then written into State and the
 * tool and bus limits, and apply_initial_page sets the page at once but queues its entry work.
 */
#include "app/startup.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <spdlog/cfg/env.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "app/msg.h"
#include "app/state.h"
#include "system/bus_link.h"
#include "system/command.h"

namespace talvio {

namespace {
bool is_language(std::string_view code) {
  return std::find(LANGUAGES.begin(), LANGUAGES.end(), code) != LANGUAGES.end();
}
}  // namespace

std::string choose_language(const std::optional<std::string>& preference,
                            const std::optional<std::string>& lang) {
  if (preference && preference->size() == 2 && is_language(*preference)) return *preference;
  std::string_view text = lang ? std::string_view(*lang) : std::string_view();
  // Cut at the first '_' or '.': "de_DE.UTF-8" gives "de", while "C.UTF-8" gives "C", which is no
  // code, so the result is "en". An unset LANG gives an empty head, which also falls through to
  // "en".
  std::string_view head = text.substr(0, text.find_first_of("_."));
  if (is_language(head)) return std::string(head);
  return "en";
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  // Only the first --screen counts, and one given as the last argument leaves screen unset.
  auto screen = std::find(args.begin(), args.end(), "--screen");
  if (screen != args.end() && std::next(screen) != args.end()) line.screen = *std::next(screen);
  // The program's own name is not an option.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--dark") line.dark = true;
    if (args[i] == "--light") line.light = true;
  }
  return line;
}

ThemePreference theme_preference_for_run(const CommandLine& line,
                                         const std::optional<std::string>& theme_mode) {
  // Dark is tested first, so giving both flags yields Dark.
  if (line.dark) return ThemePreference::Dark;
  if (line.light) return ThemePreference::Light;
  return theme_preference_from_text(theme_mode);
}

std::uint32_t local_seconds_since_midnight() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  // A leap second (tm_sec 60) still counts as the day's last second.
  return static_cast<std::uint32_t>(
      std::min(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec, 86399));
}

ThemeVariant theme_variant_for(ThemePreference preference, const LocalClock& clock) {
  switch (preference) {
    case ThemePreference::Dark:
      return ThemeVariant::Dark;
    case ThemePreference::Light:
      return ThemeVariant::Light;
    case ThemePreference::Auto:
      break;
  }
  // The clock is consulted only for Auto, so a test clock has no effect on the fixed preferences.
  std::uint32_t s = clock();
  // 25200 is 07:00:00 and 68400 is 19:00:00. For example, 25199 (06:59:59) gives Dark, 43200
  // (noon) gives Light and 68400 gives Dark.
  return (s < 25200 || s >= 68400) ? ThemeVariant::Dark : ThemeVariant::Light;
}

fenra::StartupRecord take_startup_environment() {
  fenra::StartupRecord record;
  // Only a token we take leaves the environment; an empty or unreadable one stays as it is.
  if (auto token = env_text("XDG_ACTIVATION_TOKEN"); token && !token->empty()) {
    record.activation_token = std::move(*token);
    ::unsetenv("XDG_ACTIVATION_TOKEN");
  }
  if (const char* socket = std::getenv("WAYLAND_SOCKET")) {
    char* end = nullptr;
    errno = 0;
    long fd = std::strtol(socket, &end, 10);
    // Only whole decimal text within int range is accepted. "5" passes, but "", "5x", "-1" and an
    // overflowing value fail and leave flags at -1.
    bool number = *socket != '\0' && end != nullptr && *end == '\0' && errno == 0 && fd >= 0 &&
                  fd <= 0x7fffffff;
    // F_GETFD fails on a descriptor that is not open, so only an open one is taken.
    int flags = number ? ::fcntl(static_cast<int>(fd), F_GETFD) : -1;
    if (flags >= 0) {
      // Ours alone: tools we start must not inherit the compositor connection.
      ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
      record.wayland_socket_fd = static_cast<int>(fd);
      ::unsetenv("WAYLAND_SOCKET");
    }
  }
  // An unusable WAYLAND_SOCKET stays, so that connecting fails on it as the Wayland client
  // library makes it fail, instead of quietly reaching some other compositor.
  if (const char* restore = std::getenv("FENRA_SESSION_RESTORE")) {
    // Any value other than "1" counts as no request, but the variable is removed either way.
    record.session_restore_requested = std::string_view(restore) == "1";
    // Programs started later must not restore too.
    ::unsetenv("FENRA_SESSION_RESTORE");
  }
  return record;
}

std::shared_ptr<spdlog::logger> init_logger() {
  auto no_color = env_text("NO_COLOR");
  auto mode =
      (no_color && !no_color->empty()) ? spdlog::color_mode::never : spdlog::color_mode::always;
  // Reuses a logger already registered under this name, since registering the same name twice
  // makes spdlog throw.
  auto logger = spdlog::get("talvio_settings");
  if (!logger) logger = spdlog::stdout_color_mt("talvio_settings", mode);
  spdlog::set_default_logger(logger);
  spdlog::set_level(spdlog::level::info);
  // Runs after set_level, so SPDLOG_LEVEL overrides the info default instead of being overwritten
  // by it.
  spdlog::cfg::load_env_levels();
  return logger;
}

void apply_theme(ThemePreference preference, ThemeVariant variant, const ThemeOps& ops,
                 spdlog::logger& log) {
  const bool dark = variant == ThemeVariant::Dark;
  // Both paths call set_dark, so the dark flag follows the variant even when the embedded fallback
  // is in use.
  if (auto error = ops.load_and_install("default")) {
    log.warn(
        "default theme not loadable ({}); falling back to embedded B/W. Install "
        "fenra-theme-default or set FENRA_THEMES_DIR.",
        *error);
    ops.set_dark(dark);
    return;
  }
  ops.set_dark(dark);
  log.info("settings theme: default / {} (preference: {})", theme_variant_name(variant),
           theme_preference_name(preference));
}

TestTimes parse_test_times(std::string_view text) {
  TestTimes times;
  std::size_t at = 0;
  while (at < text.size()) {
    // On the last word find returns npos, which is clamped to the size. at then becomes size + 1
    // and ends the loop. Doubled blanks give empty words, which the '=' test skips.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    const std::size_t eq = word.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = word.substr(0, eq), value = word.substr(eq + 1);
    std::int64_t ms = 0;
    const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
    // Trailing text such as "12ms" leaves stop short, and a leading '-' rejects negatives,
    // including "-0". An empty value falls to the error test below.
    if (stop != value.data() + value.size() || value.starts_with('-')) continue;
    // With negatives gone, out of range means only an int64 overflow, which is taken as the bound.
    // For example, "99999999999999999999" becomes 3600000.
    if (error == std::errc::result_out_of_range)
      ms = kTestTimeBound.count();
    else if (error != std::errc())
      continue;
    // A repeated name overwrites the earlier one, so the last occurrence wins. For example,
    // "sweep-every=200" ends as 1000 through kSweepFloor.
    const auto time = std::min(std::chrono::milliseconds(ms), kTestTimeBound);
    if (name == "tool-least") times.tool_least = time;
    if (name == "switch-off-settle") times.switch_off_settle = time;
    if (name == "sweep-every") times.sweep_every = std::max(time, kSweepFloor);
    if (name == "worker-end") times.worker_end = time;
    if (name == "bus-least") times.bus_least = time;
  }
  return times;
}

void apply_test_times(const TestTimes& times, State& state) {
  // Only times that were given overwrite anything; every other setting keeps its default.
  if (times.tool_least) tool_limit::set_least(*times.tool_least);
  if (times.switch_off_settle) state.output_job_limits.switch_off_settle = *times.switch_off_settle;
  if (times.sweep_every) state.sweep_interval = *times.sweep_every;
  if (times.worker_end) state.worker_end_limit = *times.worker_end;
  if (times.bus_least) bus_limit::set_least(*times.bus_least);
}

void take_test_times(const std::optional<std::string>& text, State& state, spdlog::logger& log) {
  if (!text) return;
  const TestTimes times = parse_test_times(*text);
  std::string taken;
  // Appends " name=ms" in this fixed order whatever the text's order, showing the values after
  // clamping.
  const auto name = [&](const char* word, const std::optional<std::chrono::milliseconds>& time) {
    if (time) taken += fmt::format(" {}={}", word, time->count());
  };
  name("tool-least", times.tool_least);
  name("switch-off-settle", times.switch_off_settle);
  name("sweep-every", times.sweep_every);
  name("worker-end", times.worker_end);
  name("bus-least", times.bus_least);
  // Warns whenever the variable is set, even when no word was taken.
  log.warn("TALVIO_TEST_TIMES is set, times for tests only (milliseconds, at most {}):{}",
           kTestTimeBound.count(), taken.empty() ? std::string(" none taken") : taken);
  apply_test_times(times, state);
}

void apply_initial_page(State& state, Page page) {
  // The page is in the first frame; its entry work (scans, device reads, tools) waits for that
  // frame and is skipped when another page has been chosen by then.
  state.page = page;
  // The page is captured by value and compared with the current page when the job runs, so a page
  // chosen meanwhile cancels the navigation.
  state.startup_jobs.add(state, [page](State& s) {
    if (s.page == page) s.update(to_message(Msg::Navigate{page}));
  });
}

}  // namespace talvio
