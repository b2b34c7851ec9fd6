// talvio-settings: settles the logger, language, command line, single instance and theme, builds
// the state and hands it to the toolkit's run loop.
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/locale_seam.h"
#include "app/startup.h"
#include "app/state.h"
#include "app/state_new.h"
#include "app/theme_seam.h"
#include "config.h"
#include "fenra/app.h"
#include "single_instance.h"

using namespace talvio;

int main(int argc, char** argv) {
  // Before any thread exists: the toolkit gets these two, and no child process inherits them.
  fenra::StartupRecord startup = take_startup_environment();

  auto log = init_logger();

  set_current_locale(choose_language(config_get("language"), env_text("LANG")));

  std::vector<std::string> args(argv, argv + argc);
  CommandLine line = parse_command_line(args);

  SingleInstance instance = single_instance_acquire(line.screen);
  auto* primary = std::get_if<SingleInstance::Primary>(&instance.value);
  if (primary == nullptr) return EXIT_SUCCESS;

  ThemePreference preference = theme_preference_for_run(line, config_get("theme_mode"));
  ThemeVariant variant = theme_variant_for(preference, local_seconds_since_midnight);
  apply_theme(preference, variant, ThemeOps{load_and_install_theme, set_theme_dark}, *log);

  auto state = std::make_unique<State>(state_new());
  state->open_requests = primary->requests;

  if (line.screen) {
    if (auto page = page_from_name(*line.screen)) apply_initial_page(*state, *page);
  }

  fenra::RunOutcome outcome = fenra::run(std::move(state), std::move(startup));
  if (!outcome.ok) {
    std::fprintf(stderr, "fenra::run failed during init: %s\n", outcome.init_error.c_str());
    return EXIT_FAILURE;
  }
  primary->connection.reset();
  return EXIT_SUCCESS;
}
