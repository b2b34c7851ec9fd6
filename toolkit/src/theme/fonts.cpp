#include "theme/fonts.h"

#include <cerrno>
#include <cstring>

#include "fenra/regular_file.h"
#include "fenra/theme.h"
#include "text/system_fonts.h"
#include "util/log.h"

namespace fenra {

namespace {

void skip(const FontSource& s, const std::string& why) {
  log_line("[fenra] skipping font {} (weight {}, {}): {}", s.path.string(),
           static_cast<unsigned>(s.weight), font_style_name(s.style), why);
}

// The whole file read into memory, or the reason why not. A theme's font is read, not mapped:
// the file is anyone's to cut short while we run, and a mapping then ends us at the next glyph.
std::shared_ptr<const FontBytes> read_font_file(const std::string& path, std::string& error) {
  auto bytes = read_regular_file(path, kThemeFontLimit);
  if (!bytes) {
    error = bytes.error().code == EFBIG
                ? "larger than " + std::to_string(kThemeFontLimit) + " bytes"
                : bytes.error().text();
    return nullptr;
  }
  auto font = FontBytes::take(std::move(bytes).value());
  if (!font) error = "the file is empty";
  return font;
}

}  // namespace

FontSet load_theme_fonts(const std::unordered_map<std::string, FontFamily>& families) {
  FontSet set;
  for (const auto& [key, family] : families) {
    if (!family.fallbacks.empty()) set.fallbacks[key] = family.fallbacks;
    for (const auto& source : family.sources) {
      std::string error;
      auto bytes = read_font_file(source.path.string(), error);
      if (!bytes) {
        skip(source, error);
        continue;
      }
      auto font = RasterFont::load(std::move(bytes), 0);
      if (!font) {
        skip(source, "parse error: not a font the glyph rasteriser can read");
        continue;
      }
      // A later source with the same weight and style replaces an earlier one.
      set.fonts[FontSet::Key{key, source.weight, source.style}] = std::move(font);
    }
  }
  return set;
}

std::optional<FontSet> theme_fonts() {
  const ThemeHandle h = active_theme();
  if (h.theme->font_families.empty()) return std::nullopt;
  return load_theme_fonts(h.theme->font_families);
}

}  // namespace fenra
