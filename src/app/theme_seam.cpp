/*
 * Both branding lookups ignore their arguments and always return std::nullopt.
 */
#include "app/theme_seam.h"

namespace talvio {

std::optional<std::filesystem::path> branding_images(std::string_view, std::uint32_t,
                                                     std::uint32_t) {
  return std::nullopt;
}

std::optional<std::filesystem::path> branding_asset(std::string_view, std::string_view) {
  return std::nullopt;
}

}  // namespace talvio
