#pragma once
// The active theme's icon set as applications use it: where an icon's SVG file is, the icon
// rasterised at a pixel size through the toolkit's shared cache, and recolouring.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fenra/geometry.h"
#include "fenra/icon_bitmap.h"

namespace fenra {

// An icon or picture file above this size is skipped unread (the default theme's largest is a
// few kilobytes).
inline constexpr std::size_t kIconFileLimit = 4u << 20;

// The icon's SVG file, the filled set before the line set; none when the theme has neither.
// Looked up once per theme: the answer holds until another theme is installed.
std::optional<std::filesystem::path> icon_path(std::string_view name);
// The icon rasterised so that its larger side is px, cached by (file, px).
std::optional<IconBitmap> load_icon(std::string_view name, std::uint32_t px);
// A new RGBA buffer with the colour's channels and the pixels' alpha scaled by the colour's.
std::vector<std::uint8_t> tint_rgba(std::span<const std::uint8_t> pixels, Color colour);
// The icon at px recoloured as tint_rgba does, cached by (file, px, colour): every caller asking
// for the same icon in the same colour shares one buffer of pixels.
std::optional<IconBitmap> load_tinted_icon(std::string_view name, std::uint32_t px, Color colour);

}  // namespace fenra
