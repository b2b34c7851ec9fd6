#pragma once
// The resolved theme: what a theme folder's theme.json becomes once its names and references
// are resolved, or the built-in black-and-white theme. Plain values; once built a theme is
// shared immutably.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "fenra/font_style.h"
#include "fenra/geometry.h"
#include "fenra/paint.h"

namespace fenra {

// One-byte enumerations shared by the theme file's records and the resolved theme.
enum class BlendMode : std::uint8_t {
  Normal = 0,
  PlusLighter = 1,
  Overlay = 2,
  Multiply = 3,
  Screen = 4
};
enum class TextTransform : std::uint8_t { None = 0, Uppercase = 1, Lowercase = 2, Capitalize = 3 };
enum class TextDecoration : std::uint8_t { None = 0, Underline = 1, Strikethrough = 2 };
enum class WallpaperFit : std::uint8_t {
  Cover = 0,
  Contain = 1,
  Stretch = 2,
  Center = 3,
  Tile = 4
};

struct Shadow {
  float dx = 0, dy = 0, blur = 0, spread = 0;
  Color color;
  BlendMode blend = BlendMode::Normal;
  bool operator==(const Shadow&) const = default;
};

// Carried from the file for tools and people; never interpreted.
struct SlotMetadata {
  std::optional<std::string> semantic, fluent, usage, note;
  bool operator==(const SlotMetadata&) const = default;
};

// The outer shadows of a surface token.
struct ShadowsRef {
  struct None {
    bool operator==(const None&) const = default;
  };
  struct Named {
    std::string name;  // a shadows token of the same mode
    bool operator==(const Named&) const = default;
  };
  struct List {
    std::vector<Shadow> shadows;
    bool operator==(const List&) const = default;
  };
  std::variant<None, Named, List> v;
  bool operator==(const ShadowsRef&) const = default;
};

struct LineHeight {
  struct Px {
    float px;
    bool operator==(const Px&) const = default;
  };
  struct Multiplier {
    float mul;
    bool operator==(const Multiplier&) const = default;
  };
  std::variant<Px, Multiplier> v;
  bool operator==(const LineHeight&) const = default;
};

// A text style token, kept as read: the family is a reference text and the colour is unparsed.
struct TypographyFields {
  std::string family;
  std::uint16_t weight = 400;
  FontStyle style = FontStyle::Normal;
  float size = 0;
  LineHeight line_height;
  float letter_spacing = 0;
  TextTransform transform = TextTransform::None;
  TextDecoration decoration = TextDecoration::None;
  std::optional<std::string> color;
  bool operator==(const TypographyFields&) const = default;
};

// One resolved design token.
struct Slot {
  struct Color {
    ::fenra::Color color;
    SlotMetadata meta;
  };
  struct Paint {
    ::fenra::Paint paint;  // always Linear or Radial
    SlotMetadata meta;
  };
  struct Shadows {
    std::vector<Shadow> shadows;
    SlotMetadata meta;
  };
  struct Surface {
    ::fenra::Paint fill;
    ShadowsRef shadows;
    std::vector<Shadow> inset_shadows;
    SlotMetadata meta;
  };
  struct Typography {
    TypographyFields fields;
    SlotMetadata meta;
  };
  std::variant<Color, Paint, Shadows, Surface, Typography> v;
};

struct Wallpaper {
  std::filesystem::path path;
  WallpaperFit fit = WallpaperFit::Cover;
};

struct LauncherStyle {
  Color background;
  float border_radius = 0;
};

struct WindowControlColors {
  Color bar_bg, icon, hover_bg, pressed_bg, close_hover_bg, close_icon, focus_ring;
};

struct ThemeMode {
  std::optional<Wallpaper> wallpaper;
  std::optional<Wallpaper> lockscreen;
  std::optional<LauncherStyle> launcher;
  std::optional<WindowControlColors> window_controls;
  std::unordered_map<std::string, Slot> slots;  // token names are case-sensitive
};

struct FontSource {
  std::filesystem::path path;  // resolved against the theme folder
  std::uint16_t weight = 400;
  FontStyle style = FontStyle::Normal;
};

struct FontFamily {
  std::string name;
  std::vector<std::string> fallbacks;  // family keys
  std::vector<FontSource> sources;
};

struct Theme {
  std::string id;
  std::string name;
  std::optional<std::filesystem::path> folder;  // absent for the built-in theme
  ThemeMode light;
  ThemeMode dark;
  std::unordered_map<std::string, FontFamily> font_families;
};

// The ten named colours of a mode, always complete.
struct Palette {
  Color bg_page{1, 1, 1, 1};
  Color surface{1, 1, 1, 1};
  Color surface_alt{1, 1, 1, 1};
  Color text_primary{0, 0, 0, 1};
  Color text_secondary{0, 0, 0, 0.6f};
  Color accent{0, 206.0f / 255.0f, 177.0f / 255.0f, 1};
  Color divider{0, 0, 0, 0.08f};
  Color icon{0, 0, 0, 1};
  Color danger{168.0f / 255.0f, 0, 16.0f / 255.0f, 1};
  Color danger_bg{1, 0.85f, 0.88f, 1};
  bool operator==(const Palette&) const = default;
};

}  // namespace fenra
