/*
 * Builds the text forms of OverlayId with fmt.
 */
#include "surfaces/surface_id.h"

#include <fmt/format.h>

namespace fenra {

std::string debug_string(OverlayId id, bool pretty) {
  // For value 3 this is three lines, ending in "3," and ")".
  if (pretty) return fmt::format("OverlayId(\n    {},\n)", id.value);
  return fmt::format("OverlayId({})", id.value);
}

}  // namespace fenra
