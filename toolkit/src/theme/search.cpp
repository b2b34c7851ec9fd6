#include "theme/search.h"

#include <system_error>

#include "fenra/env_folder.h"
#include "theme/schema/mod.h"
#include "util/log.h"

namespace fenra {

std::vector<std::filesystem::path> theme_search_path() {
  std::vector<std::filesystem::path> dirs;
  // Only absolute folders count (fenra/env_folder.h): a theme found through a relative one
  // would name the fonts and pictures we then read from the working directory.
  if (auto v = env_folder("FENRA_THEMES_DIR")) dirs.push_back(std::move(*v));
  if (auto data = env_base_folder("XDG_DATA_HOME", ".local/share"))
    dirs.push_back(*data / "fenra/themes");
  dirs.emplace_back("/usr/share/fenra/themes");
  return dirs;
}

Result<Theme, ThemeError> load_theme(std::string_view name) {
  for (const auto& dir : theme_search_path()) {
    const auto folder = dir / std::string(name);
    std::error_code ec;
    // Follows symbolic links: a link to a regular file counts as one.
    const auto file = folder / "theme.json";
    const auto status = std::filesystem::status(file, ec);
    if (std::filesystem::is_regular_file(status)) return build_theme(folder);
    // A FIFO, device or socket in its place is never opened: it could block us for good.
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
      log_note("theme", "skipping theme file {}: not a regular file", file.string());
  }
  return make_err(ThemeError{ThemeError::NotFound{std::string(name)}});
}

}  // namespace fenra
