#pragma once
// The battery page: charge level and state, time left, the level bar, the power mode, the
// power manager's alert levels, the battery's health and the power source.

#include <cstdint>
#include <string>

#include "app/state.h"
#include "fenra/element.h"
#include "fenra/geometry.h"

namespace talvio {

// An alert level as shown: "15%", or the translated "Never" for 0.
std::string percent_or_never(std::uint32_t level);

// A duration in whole minutes, hours shown from one hour on (59m, 1h 30m, 26h 5m).
std::string battery_duration(std::int64_t seconds);

// Blue while charging, else green from 50 %, orange from 20 %, red below.
fenra::Color battery_level_colour(bool charging, std::uint32_t pct);

// Full capacity as a whole percent of the design capacity, rounded down; 100 for a design of 0;
// exact for every pair of 64-bit figures, saturated at the largest 32-bit value.
std::uint32_t battery_health_percent(std::uint64_t full, std::uint64_t design);

fenra::Element battery_page(const State& state);

}  // namespace talvio
