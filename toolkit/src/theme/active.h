#pragma once
// Lookups on the active theme that the toolkit's drawing uses besides the public ones.

#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "fenra/theme.h"

namespace fenra {

// A surface token as drawn: its fill and its outer shadows with any name resolved. A copy.
struct SurfaceStyle {
  Paint fill;
  std::vector<Shadow> shadows;
  std::vector<Shadow> inset_shadows;
};

// The built-in black-and-white theme.
Theme fallback_theme();

std::optional<Color> find_color_slot(const ThemeMode& mode, std::string_view name);
std::optional<std::vector<Shadow>> find_shadows_slot(const ThemeMode& mode, std::string_view name);

struct SlotSurface {
  Paint fill;
  ShadowsRef shadows;
  std::vector<Shadow> inset_shadows;
};
// The token seen as a surface: colours and paints become fills without shadows; shadows and
// typography tokens are not surfaces.
std::optional<SlotSurface> slot_surface_style(const ThemeMode& mode, std::string_view name);
std::optional<SurfaceStyle> surface_style(std::string_view name);

// Tests only: returns the process to "no theme installed yet".
void reset_active_theme_for_tests();
// Tests only: runs body while holding the active theme for writing, as an update would.
void with_active_theme_written_for_tests(const std::function<void()>& body);

}  // namespace fenra
