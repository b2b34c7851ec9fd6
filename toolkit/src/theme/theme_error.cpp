/*
 * Turns each kind of ThemeError into the one-line message shown for it. display() visits the
 * error's variant with Display, which has one overload per alternative and fills its path, name or
 * text into fixed wording.
 */
#include <fmt/format.h>

#include "fenra/theme.h"

namespace fenra {

namespace {
// Each ThemeError alternative needs an overload here, or the std::visit call will not compile.
struct Display {
  std::string operator()(const ThemeError::Io& e) const {
    return fmt::format("reading {}: {}", e.path.string(), e.error);
  }
  std::string operator()(const ThemeError::Parse& e) const {
    return fmt::format("parsing {}: {}", e.path.string(), e.error);
  }
  std::string operator()(const ThemeError::NotFound& e) const {
    return fmt::format("theme `{}` not found in any search path", e.name);
  }
  std::string operator()(const ThemeError::InvalidColour& e) const {
    return fmt::format("invalid colour `{}` (expected #RRGGBB, #RRGGBBAA or rgb[a](…))", e.text);
  }
  std::string operator()(const ThemeError::UnknownReference& e) const {
    return fmt::format(
        "unknown reference `@{}` (not defined in top-level `colors`, `gradients` or "
        "`inset_stacks`)",
        e.name);
  }
};
}  // namespace

std::string ThemeError::display() const {
  return std::visit(Display{}, v);
}

}  // namespace fenra
