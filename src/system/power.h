#pragma once
// The power profile and the power manager's battery policy.

#include <cstdint>
#include <utility>

namespace talvio {

// (warning level, suspend level) in percent from the power manager; (0, 0) without it.
std::pair<std::uint32_t, std::uint32_t> read_power_policy();

}  // namespace talvio
