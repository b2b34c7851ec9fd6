/*
 * Turns theme preferences and variants into their log names, and parses stored preference text.
 * Auto leaves the switch, so any other value also names "Auto".
 */
#include "app/theme_preference.h"

namespace talvio {

std::string_view theme_preference_name(ThemePreference p) {
  switch (p) {
    case ThemePreference::Light:
      return "Light";
    case ThemePreference::Dark:
      return "Dark";
    case ThemePreference::Auto:
      break;
  }
  return "Auto";
}

std::string_view theme_variant_name(ThemeVariant v) {
  return v == ThemeVariant::Dark ? "Dark" : "Light";
}

ThemePreference theme_preference_from_text(const std::optional<std::string>& text) {
  // The comparison is exact and case-sensitive, so "Dark" or " dark" gives Auto.
  if (text && *text == "dark") return ThemePreference::Dark;
  if (text && *text == "light") return ThemePreference::Light;
  return ThemePreference::Auto;
}

}  // namespace talvio
