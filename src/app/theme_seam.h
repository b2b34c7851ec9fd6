#pragma once
// Stand-in for the toolkit's theme services until the active theme lands in the toolkit:
// loading the theme fails (so start-up logs its fallback warning) and the theme offers no
// branding pictures. Delete this file and its source when the toolkit's theme is in place.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace talvio {

// What loading the named theme gave: nothing on success, else the error's display text.
std::optional<std::string> load_and_install_theme(std::string_view name);
void set_theme_dark(bool dark);

std::optional<std::filesystem::path> branding_images(std::string_view folder, std::uint32_t min_w,
                                                     std::uint32_t min_h);
std::optional<std::filesystem::path> branding_asset(std::string_view stem,
                                                    std::string_view extension);

}  // namespace talvio
