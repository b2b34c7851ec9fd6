#pragma once
// Icons the pages draw themselves or measure: the status dot of list rows, the size of a theme
// icon's drawing, and the pixel sizes that give the four Wi-Fi signal icons one scale.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fenra/icon_bitmap.h"

namespace talvio {

// 24 × 24: look 0 a green disc, 1 (and any other but 2) a white one, both ringed in the
// palette's divider colour; look 2 fully transparent.
fenra::IconBitmap status_dot(std::uint8_t look);

// Width and height of the viewBox of the theme's SVG file for the icon.
std::optional<std::pair<float, float>> icon_svg_size(std::string_view name);
// The same, read from SVG text.
std::optional<std::pair<float, float>> svg_view_box_size(const std::string& svg);

using WifiIconSizes = std::array<std::uint32_t, 4>;

// Pixel sizes for the none, low, medium and full icons given their drawings' sizes: the full
// icon gets 24 and the others keep their proportion to it. None when a drawing's width or
// height is not a finite positive number, or when a level would come out larger than the 24 px
// the row has room for (a full icon drawn tiny beside the others): such a set cannot be sized,
// and rasterising it at the sizes the proportions ask for could need gigabytes.
std::optional<WifiIconSizes> wifi_icon_sizes_from(
    const std::array<std::pair<float, float>, 4>& drawn);

// Measured from the active theme on first use and kept for the life of the process, so every
// row of every frame draws the signal icons at the same sizes.
const std::optional<WifiIconSizes>& wifi_icon_sizes();

}  // namespace talvio
