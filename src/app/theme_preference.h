#pragma once
// The user's theme choice and the variant in force for this run.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fenra/theme.h"

namespace talvio {

enum class ThemePreference : std::uint8_t { Light = 0, Dark = 1, Auto = 2 };

using ThemeVariant = fenra::ThemeVariant;

// "Light", "Dark", "Auto": the forms used in log lines.
std::string_view theme_preference_name(ThemePreference p);
std::string_view theme_variant_name(ThemeVariant v);

// The stored preference text: exactly "dark" or "light"; anything else or nothing is Auto.
ThemePreference theme_preference_from_text(const std::optional<std::string>& text);

}  // namespace talvio
