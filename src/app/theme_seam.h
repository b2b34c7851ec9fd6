#pragma once
// Stand-in for the theme's branding pictures until the toolkit offers them to the application:
// the theme has no pictures. Delete this file and its source then.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace talvio {

std::optional<std::filesystem::path> branding_images(std::string_view folder, std::uint32_t min_w,
                                                     std::uint32_t min_h);
std::optional<std::filesystem::path> branding_asset(std::string_view stem,
                                                    std::string_view extension);

}  // namespace talvio
