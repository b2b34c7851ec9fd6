#pragma once
// The theme file's records as read from its JSON value, after the references are replaced.
// Tokens are read straight into the resolved token types (their colours parsed on the way);
// only the gradient stop limit and the path rule are left to the builder. Colours of the
// launcher and window controls stay text until the builder parses them.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fenra/result.h"
#include "fenra/theme_model.h"

namespace fenra {

struct RawThemeMeta {
  std::string id;
  std::string name;
};

struct RawFontSource {
  std::uint16_t weight = 400;
  FontStyle style = FontStyle::Normal;
  std::string path;
};

struct RawFontFamily {
  std::string name;
  std::vector<std::string> fallbacks;
  std::vector<RawFontSource> sources;
};

struct RawWallpaper {
  std::string path;
  WallpaperFit fit = WallpaperFit::Cover;
};

struct RawLauncher {
  std::string background;
  float border_radius = 0;
};

// Absent keys are absent here; the builder fills in the defaults.
struct RawWindowControls {
  std::optional<std::string> bar_bg, icon, hover_bg, pressed_bg, close_hover_bg, close_icon,
      focus_ring;
};

struct RawMode {
  std::optional<RawWallpaper> wallpaper;
  std::optional<RawWallpaper> lockscreen;
  std::optional<RawLauncher> launcher;
  std::optional<RawWindowControls> window_controls;
  // A surface whose shadows are absent or null has ShadowsRef::None; gradients keep every
  // stop the file declares.
  std::unordered_map<std::string, Slot> slots;
};

struct RawModes {
  RawMode light;
  RawMode dark;
};

struct RawThemeDocument {
  RawThemeMeta theme;
  std::unordered_map<std::string, RawFontFamily> fonts;
  RawModes modes;
};

// Reads the whole document; the error is the first fault met, as the theme's author sees it.
Result<RawThemeDocument, std::string> read_theme_document(const nlohmann::json& value);

// One entry of a mode's slots.
Result<Slot, std::string> read_slot(const nlohmann::json& value);

// How a value met where another was expected is named in messages, e.g. "integer `5`".
std::string describe_json(const nlohmann::json& value);

}  // namespace fenra
