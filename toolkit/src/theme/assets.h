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

#include "fenra/branding.h"
#include "fenra/geometry.h"
#include "fenra/icon_bitmap.h"
#include "fenra/icons.h"

namespace fenra {

// The public branding and icon look-ups are declared in fenra/branding.h and fenra/icons.h.
std::optional<IconBitmap> rasterise_icon(std::span<const std::uint8_t> svg, std::uint32_t px);

// Where rasterised icons are kept between runs (see theme/icon_raster_store.h); none keeps them
// in memory only, as before the run sets it.
void set_icon_raster_dir(std::optional<std::filesystem::path> dir);

// Empties the icon cache and forgets where each icon's file was (on a theme change); left alone
// when its lock is broken.
void clear_icon_cache();
std::size_t icon_cache_size();
// The bytes of pixels the icon cache holds; it never holds more than kIconCacheBytes (the
// oldest icons go first).
inline constexpr std::size_t kIconCacheBytes = 2 * 1024 * 1024;
std::size_t icon_cache_bytes();

}  // namespace fenra
