#pragma once
// The about page: read-only facts about the device and the running system.

#include <cstdint>
#include <string>

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

// Uptime as days, hours and minutes, the larger units only when reached (1d 2h 5m, 2h 0m, 0m).
std::string uptime_text(std::uint64_t seconds);

fenra::Element about_page(const State& state);

}  // namespace talvio
