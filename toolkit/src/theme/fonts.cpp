#include "theme/fonts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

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

// A font file as the system knows it, whatever name a source gives it.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileId&) const = default;
};

// What became of one file: its font, or why there is none.
struct Loaded {
  FontHandle font;
  std::string error;
};

// The whole file read into memory and parsed, or the reason why not. A theme's font is read,
// not mapped: the file is anyone's to cut short while we run, and a mapping then ends us at the
// next glyph. `room` is what the theme's fonts may still take of `total_limit`.
Loaded load_font_file(const std::string& path, std::size_t size, std::size_t room,
                      std::size_t total_limit) {
  const std::size_t limit = std::min(kThemeFontLimit, room);
  auto bytes = read_regular_file(path, limit);
  if (!bytes) {
    if (bytes.error().code != EFBIG) return {nullptr, bytes.error().text()};
    if (limit == kThemeFontLimit || size > kThemeFontLimit)
      return {nullptr, "larger than " + std::to_string(kThemeFontLimit) + " bytes"};
    return {nullptr, "the theme's fonts together would take more than " +
                         std::to_string(total_limit) + " bytes"};
  }
  auto font_bytes = FontBytes::take(std::move(bytes).value());
  if (!font_bytes) return {nullptr, "the file is empty"};
  auto font = RasterFont::load(std::move(font_bytes), 0);
  if (!font) return {nullptr, "parse error: not a font the glyph rasteriser can read"};
  return {std::move(font), {}};
}

// The active theme's set, kept for as long as that theme stays active.
struct ThemeFontCache {
  std::mutex lock;
  std::weak_ptr<const Theme> theme;
  std::shared_ptr<const FontSet> fonts;
};

ThemeFontCache& theme_font_cache() {
  static ThemeFontCache cache;
  return cache;
}

}  // namespace

FontSet load_theme_fonts(const std::unordered_map<std::string, FontFamily>& families,
                         std::size_t total_limit) {
  FontSet set;
  std::map<FileId, Loaded> files;
  std::size_t held = 0;
  // In the order of the family keys, so that the same theme always loses the same fonts to the
  // limit.
  std::vector<const std::pair<const std::string, FontFamily>*> ordered;
  for (const auto& entry : families) ordered.push_back(&entry);
  std::sort(ordered.begin(), ordered.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* entry : ordered) {
    const auto& [key, family] = *entry;
    if (!family.fallbacks.empty()) set.fallbacks[key] = family.fallbacks;
    for (const auto& source : family.sources) {
      // Running out of memory costs this font, not the program.
      try {
        const std::string path = source.path.string();
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
          skip(source, std::strerror(errno));
          continue;
        }
        const FileId id{st.st_dev, st.st_ino};
        auto found = files.find(id);
        if (found == files.end()) {
          const auto size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
          Loaded loaded = load_font_file(path, size, total_limit - held, total_limit);
          if (loaded.font) held += loaded.font->bytes()->size();
          found = files.emplace(id, std::move(loaded)).first;
        }
        if (!found->second.font) {
          skip(source, found->second.error);
          continue;
        }
        // A later source with the same weight and style replaces an earlier one.
        set.fonts[FontSet::Key{key, source.weight, source.style}] = found->second.font;
      } catch (const std::bad_alloc&) {
        skip(source, "out of memory");
      }
    }
  }
  return set;
}

std::shared_ptr<const FontSet> theme_fonts() {
  const ThemeHandle h = active_theme();
  if (h.theme->font_families.empty()) return nullptr;
  ThemeFontCache& cache = theme_font_cache();
  std::lock_guard guard(cache.lock);
  if (cache.fonts && cache.theme.lock() == h.theme) return cache.fonts;
  // The last theme's fonts stay with the canvases that still draw with them.
  cache.fonts.reset();
  cache.fonts = std::make_shared<const FontSet>(load_theme_fonts(h.theme->font_families));
  cache.theme = h.theme;
  return cache.fonts;
}

}  // namespace fenra
