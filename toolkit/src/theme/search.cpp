#include "theme/search.h"

#include <cstdlib>
#include <system_error>

#include "theme/schema/mod.h"
#include "util/log.h"

namespace fenra {

namespace {

std::filesystem::path join(const std::string& dir, const char* sub) {
  std::string s = dir;
  if (s.empty() || s.back() != '/') s += '/';
  return s + sub;
}

// Only an absolute folder counts: a relative one would be looked up from whatever the working
// directory happens to be, and a theme found there names the fonts and pictures we then read.
// An empty value is relative too.
bool absolute(const char* v) {
  return v != nullptr && *v == '/';
}

}  // namespace

std::vector<std::filesystem::path> theme_search_path() {
  std::vector<std::filesystem::path> dirs;
  if (const char* v = std::getenv("FENRA_THEMES_DIR"); absolute(v)) dirs.emplace_back(v);
  // A relative XDG_DATA_HOME is no value at all, as the XDG rules say: HOME's folder is used.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (absolute(xdg)) {
    dirs.push_back(join(xdg, "fenra/themes"));
  } else if (const char* home = std::getenv("HOME")) {
    dirs.push_back(join(home, ".local/share/fenra/themes"));
  }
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
