// talvio-settings: settles the logger, language, command line, single instance and theme, builds
// the state and hands it to the toolkit's run loop.
#include <spdlog/spdlog.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/jobs.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "app/state.h"
#include "app/state_new.h"
#include "fenra/app.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "system/bus_handshake.h"

using namespace talvio;

int main(int argc, char** argv) {
  // The worker threads (update check, snapshots) allocate little; an arena each would keep
  // their freed memory resident for the life of the process.
  mallopt(M_ARENA_MAX, 2);
  // Before any thread exists: the toolkit gets these two, and no child process inherits them.
  fenra::StartupRecord startup = take_startup_environment();

  auto log = init_logger();

  fenra::set_current_locale(choose_language(config_get("language"), env_text("LANG")));

  std::vector<std::string> args(argv, argv + argc);
  CommandLine line = parse_command_line(args);

  // A start refused by a closing instance waits for it as long as that run's end may take.
  InstanceTimes instance_times;
  const std::optional<std::string> test_times = env_text("TALVIO_TEST_TIMES");
  if (test_times) {
    if (auto end = parse_test_times(*test_times).worker_end)
      instance_times.hand_over = hand_over_limit(*end);
  }
  SingleInstance instance = single_instance_acquire(line.screen, instance_times);
  if (!instance.primary) return EXIT_SUCCESS;

  ThemePreference preference = theme_preference_for_run(line, config_get("theme_mode"));
  ThemeVariant variant = theme_variant_for(preference, local_seconds_since_midnight);
  ThemeOps theme_ops{[](std::string_view name) -> std::optional<std::string> {
                       auto theme = fenra::load_theme(name);
                       if (!theme) return theme.error().display();
                       fenra::set_active_theme(std::move(theme).value());
                       return std::nullopt;
                     },
                     [](bool dark) { fenra::set_dark(dark); }};
  apply_theme(preference, variant, theme_ops, *log);

  auto state = std::make_unique<State>(state_new());
  take_test_times(test_times, *state, *log);
  state->open_requests = instance.requests;
  state->leave_instance = [&instance] { single_instance_release(instance); };

  if (line.screen) {
    if (auto page = page_from_name(*line.screen)) apply_initial_page(*state, *page);
  }

  fenra::RunOutcome outcome = fenra::run(std::move(state), std::move(startup));
  // Left already when the run got as far as its end; not when its start-up failed.
  single_instance_release(instance);
  if (!outcome.ok)
    std::fprintf(stderr, "fenra::run failed during init: %s\n", outcome.init_error.c_str());
  // A fatal dispatch failure has printed its line; the run stopped the workers all the same.
  const int status = !outcome.ok || outcome.dispatch_failed ? EXIT_FAILURE : EXIT_SUCCESS;
  // The run waited for its workers. One still inside a call to a peer that never answers
  // (a D-Bus service past the limit), or the start's session-bus handshake left to end by
  // itself, would meet the globals that exit() tears down: the process then ends without
  // tearing them down; everything worth keeping is written by now.
  const bool workers_busy = !wait_for_workers(std::chrono::milliseconds(0));
  if (workers_busy || session_bus_handshake_running()) {
    log->warn(workers_busy ? "a worker thread is still busy at exit; ending without cleanup"
                           : "the session bus handshake is still waiting at exit; ending "
                             "without cleanup");
    log->flush();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
