#pragma once
// Rules the monitors page and its messages share about the listed outputs: which outputs may be
// switched off, and where an output stands beside the primary one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/compositor_socket.h"

namespace talvio {

using OutputSize = std::pair<std::int32_t, std::int32_t>;      // width, height
using OutputPosition = std::pair<std::int32_t, std::int32_t>;  // x, y

// True when some listed output other than `connector` is enabled and not among `going_dark`
// (screens whose switch-off is on its way). Only then may `connector` be switched off: without
// another lit screen the user could not switch it on again.
bool another_output_enabled(const std::vector<Output>& outputs, std::string_view connector,
                            const std::vector<std::string>& going_dark = {});

// The position of an output of `size` on `side` of a primary of `primary` standing at the
// origin: 0 left, 1 right, 2 above, 3 below (and any other side). Nothing when a size needed
// is not positive: such a size is no real screen and its negation may not fit.
std::optional<OutputPosition> placement_beside(OutputSize primary, OutputSize size,
                                               std::uint8_t side);

}  // namespace talvio
