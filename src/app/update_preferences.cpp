// Theme preference, wallpaper variant and interface language: state, toolkit and preference file.

#include "app/config.h"
#include "app/startup.h"
#include "app/state.h"
#include "app/update.h"
#include "app/update_handlers.h"
#include "fenra/theme.h"
#include "fenra/translations.h"

namespace talvio {

namespace {

// Gives the text stored under "theme_mode". Auto falls through to the final return, as does any
// value outside the three listed cases.
std::string_view theme_mode_text(ThemePreference p) {
  switch (p) {
    case ThemePreference::Light:
      return "light";
    case ThemePreference::Dark:
      return "dark";
    case ThemePreference::Auto:
      break;
  }
  return "auto";
}

}  // namespace

// Applies the variant that theme_variant_for picks for this preference at the clock's local time
// of day, then saves the preference itself, not the variant.
void handle(State& state, Msg::SetThemePreference m, const Clock& clock) {
  state.theme_preference = m.preference;
  ThemeVariant variant = theme_variant_for(m.preference, clock.local_seconds_of_day);
  fenra::set_dark(variant == ThemeVariant::Dark);
  write_config_key("theme_mode", theme_mode_text(m.preference));
}

void handle(State& state, Msg::SetWallpaperVariant m, const Clock&) {
  state.wallpaper_dark = m.dark;
  set_wallpaper_variant(m.dark);
}

// The state keeps its own copy of the code. Later lookups use the new locale, and the code is
// saved for the next start.
void handle(State& state, Msg::SetLanguage m, const Clock&) {
  state.language = std::string(m.code);
  fenra::set_current_locale(m.code);
  write_config_key("language", m.code);
}

}  // namespace talvio
