#include "app/theme_seam.h"

#include <fmt/format.h>

namespace talvio {

std::optional<std::string> load_and_install_theme(std::string_view name) {
  return fmt::format("theme \"{}\" not found in any search path", name);
}

void set_theme_dark(bool) {}

std::optional<std::filesystem::path> branding_images(std::string_view, std::uint32_t,
                                                     std::uint32_t) {
  return std::nullopt;
}

std::optional<std::filesystem::path> branding_asset(std::string_view, std::string_view) {
  return std::nullopt;
}

}  // namespace talvio
