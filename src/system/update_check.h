#pragma once
// Counting the package updates that are waiting.

#include <cstdint>
#include <optional>

namespace talvio {

// The number of waiting updates, or nothing when no package tool answered. Blocks.
std::optional<std::uint32_t> check_updates();

}  // namespace talvio
