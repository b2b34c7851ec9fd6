/*
 * Decides whether an output may be switched off and where an output stands beside a primary at the
 * origin.
 */
#include "system/output_rules.h"

#include <algorithm>

namespace talvio {

bool another_output_enabled(const std::vector<Output>& outputs, std::string_view connector,
                            const std::vector<std::string>& going_dark) {
  // False for an empty list, and for a list where the only lit screens are `connector` and those
  // in `going_dark`.
  return std::any_of(outputs.begin(), outputs.end(), [&](const Output& o) {
    return o.enabled && o.connector != connector &&
           std::find(going_dark.begin(), going_dark.end(), o.connector) == going_dark.end();
  });
}

std::optional<OutputPosition> placement_beside(OutputSize primary, OutputSize size,
                                               std::uint8_t side) {
  const auto [pw, ph] = primary;
  const auto [sw, sh] = size;
  if (pw <= 0 || ph <= 0 || sw <= 0 || sh <= 0) return std::nullopt;
  // For a 1920x1080 primary and a 1280x1024 output, side 0 gives (-1280, 0), 1 gives (1920, 0), 2
  // gives (0, -1024) and 3 gives (0, 1080), so top edges or left edges line up.
  switch (side) {
    case 0:
      return OutputPosition{-sw, 0};
    case 1:
      return OutputPosition{pw, 0};
    case 2:
      return OutputPosition{0, -sh};
    default:
      return OutputPosition{0, ph};
  }
}

}  // namespace talvio
