#pragma once
// Files of the active theme's folder besides theme.json: branding pictures and the SVG icon
// set, with icons rasterised at a pixel size, cached process-wide and recoloured on demand.
// A theme without a folder (the built-in one) has no assets.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fenra/geometry.h"
#include "fenra/icon_bitmap.h"

namespace fenra {

// branding/{mode}/{stem}.{ext}, then the other mode's folder, then branding/{stem}.{ext}.
std::optional<std::filesystem::path> branding_asset(std::string_view stem, std::string_view ext);
// The best-fitting {W}x{H}.{png,jpg,jpeg,webp} picture of the sized sets: the smallest that is
// at least min_width × min_height, else the largest smaller one, folder by folder.
std::optional<std::filesystem::path> best_branding_image(std::string_view folder,
                                                         std::uint32_t min_width,
                                                         std::uint32_t min_height);
// The icon's SVG file, the filled set before the line set.
std::optional<std::filesystem::path> icon_path(std::string_view name);
// The icon rasterised so that its larger side is px, cached by (file, px).
std::optional<IconBitmap> load_icon(std::string_view name, std::uint32_t px);
std::optional<IconBitmap> rasterise_icon(std::span<const std::uint8_t> svg, std::uint32_t px);
// A new RGBA buffer with the colour's channels and the pixels' alpha scaled by the colour's.
std::vector<std::uint8_t> tint_rgba(std::span<const std::uint8_t> pixels, Color colour);

// Empties the icon cache (on a theme change); left alone when its lock is broken.
void clear_icon_cache();
std::size_t icon_cache_size();

}  // namespace fenra
