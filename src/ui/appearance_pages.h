#pragma once
// The wallpaper page (the theme's wallpaper in use and the light or dark variant choice) and
// the themes page (light, dark or automatic, and the variant in force now).

#include <cstdint>

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

fenra::Element wallpaper_page(const State& state);

// seconds_of_day: the local time of day, which decides the automatic variant.
fenra::Element themes_page(const State& state, std::uint32_t seconds_of_day);

}  // namespace talvio
