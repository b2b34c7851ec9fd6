#pragma once
// The active theme as the application sees it: load a theme by name, install it, choose the
// light or dark mode, read the palette. Until a theme is installed the first reader loads
// "default", or falls back to the built-in black-and-white theme with a warning.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "fenra/result.h"
#include "fenra/theme_model.h"

namespace fenra {

// The variant in force, chosen by the application.
enum class ThemeVariant : std::uint8_t { Light = 0, Dark = 1 };

// Why loading a theme failed; display() gives the text shown in warnings and logs.
struct ThemeError {
  struct Io {
    std::filesystem::path path;  // the theme.json file
    std::string error;
  };
  struct Parse {
    std::filesystem::path path;  // the theme folder
    std::string error;
  };
  struct NotFound {
    std::string name;
  };
  struct InvalidColour {
    std::string text;
  };
  struct UnknownReference {
    std::string name;  // without the leading '@'
  };
  std::variant<Io, Parse, NotFound, InvalidColour, UnknownReference> v;

  std::string display() const;
};

// Finds the theme folder `name` along the theme search path and builds the theme.
Result<Theme, ThemeError> load_theme(std::string_view name);

// A shared, immutable theme and the flags in force when it was handed out.
struct ThemeHandle {
  std::shared_ptr<const Theme> theme;
  bool dark = false;
  bool is_fallback = false;  // the built-in theme, installed because loading failed
  // The dark mode when dark is set, else the light mode.
  const ThemeMode& mode() const { return dark ? theme->dark : theme->light; }
};

ThemeHandle active_theme();
// Makes a loaded theme the active one; the dark flag keeps its value.
void set_active_theme(Theme theme);
void set_dark(bool dark);
inline void set_variant(ThemeVariant v) {
  set_dark(v == ThemeVariant::Dark);
}

// The ten palette colours of a mode, defaults filled in for missing or non-colour tokens.
Palette palette_from_slots(const ThemeMode& mode);
// The palette of the mode in force.
Palette active_palette();

}  // namespace fenra
