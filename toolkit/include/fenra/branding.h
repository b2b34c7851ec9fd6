#pragma once
// The active theme's branding pictures, for applications: a wallpaper or logo that the installed
// theme ships. A theme without a folder (the built-in one) has none.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace fenra {

// branding/{mode}/{stem}.{ext}, then the other mode's folder, then branding/{stem}.{ext}.
std::optional<std::filesystem::path> branding_asset(std::string_view stem, std::string_view ext);

// The best-fitting {W}x{H}.{png,jpg,jpeg,webp} picture of branding/{mode}/{folder}, the other
// mode's folder or branding/{folder}: the smallest that is at least min_width × min_height,
// else the largest smaller one.
std::optional<std::filesystem::path> best_branding_image(std::string_view folder,
                                                         std::uint32_t min_width,
                                                         std::uint32_t min_height);

}  // namespace fenra
