#pragma once
// Icons the pages draw themselves or measure: the status dot of list rows, the size of a theme
// icon's drawing, and the pixel sizes that give the four Wi-Fi signal icons one scale.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "fenra/icon_bitmap.h"

namespace talvio {

// 24 × 24: look 0 a green disc, 1 (and any other but 2) a white one, both ringed in the
// palette's divider colour; look 2 fully transparent.
fenra::IconBitmap status_dot(std::uint8_t look);

// Width and height of the viewBox of the theme's SVG file for the icon.
std::optional<std::pair<float, float>> icon_svg_size(const std::string& name);
// The same, read from SVG text.
std::optional<std::pair<float, float>> svg_view_box_size(const std::string& svg);

inline constexpr std::array<const char*, 4> WIFI_SIGNAL_ICONS = {
    "system/wifi-signal-none", "system/wifi-signal-low", "system/wifi-signal-medium",
    "system/wifi-signal-full"};

using WifiIconSizes = std::array<std::uint32_t, 4>;

// Pixel sizes for the none, low, medium and full icons given their drawings' sizes: the full
// icon gets 24 and the others keep their proportion to it.
WifiIconSizes wifi_icon_sizes_from(const std::array<std::pair<float, float>, 4>& drawn);

// Measured from the active theme on first use and kept for the life of the process, so every
// row of every frame draws the signal icons at the same sizes.
const std::optional<WifiIconSizes>& wifi_icon_sizes();

}  // namespace talvio
