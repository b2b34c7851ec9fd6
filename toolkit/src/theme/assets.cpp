#include "theme/assets.h"

#include <cairo.h>

#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "fenra/regular_file.h"
#include "fenra/theme.h"
#include "fenra/utf8.h"
#include "theme/icon_raster_store.h"
#include "theme/rsvg_library.h"
#include "util/log.h"
#include "util/saturate.h"

namespace fenra {

namespace fs = std::filesystem;

namespace {

// Icons are bounded like surfaces: a side below 2^29 and at most 256 MiB of pixels, so a
// huge requested size cannot exhaust memory.
constexpr std::uint32_t kMaxSide = 1u << 29;
constexpr std::uint64_t kMaxBytes = 0x10000000;

// An icon at a pixel size, as rasterised or recoloured with one colour (the colour's four
// channels, bit for bit).
struct IconKey {
  fs::path path;
  std::uint32_t px = 0;
  std::optional<std::array<std::uint32_t, 4>> tint;
  auto operator<=>(const IconKey&) const = default;
};

// Where an icon's file is in a theme folder, or that it has none there.
using IconPlace = std::pair<fs::path, std::string>;

// Icon names come from the program's own tables; past this many in one theme the resolved files
// are looked up afresh.
constexpr std::size_t kIconPlaceEntries = 512;

struct IconCache {
  std::mutex lock;
  std::map<IconKey, IconBitmap> entries;
  std::deque<IconKey> order;  // oldest first
  std::size_t bytes = 0;
  // Each icon's file, found once per theme: every view asks for every row's icon again, and the
  // answer only changes with the theme.
  std::map<IconPlace, std::optional<fs::path>> places;
  std::atomic<bool> broken{false};
  std::optional<fs::path> disk_dir;  // where rasterised icons outlive the run, when set
};

IconCache& icon_cache() {
  static IconCache cache;
  return cache;
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

struct ThemePlace {
  fs::path folder;
  const char* mode;
  const char* other;
};

std::optional<ThemePlace> theme_place() {
  const ThemeHandle h = active_theme();
  if (!h.theme->folder) return std::nullopt;
  return ThemePlace{*h.theme->folder, h.dark ? "dark" : "light", h.dark ? "light" : "dark"};
}

// Unsigned 32-bit decimal: digits with one optional leading '+', not empty.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// The renderer silently drops a root viewBox, width or height that it cannot use (zero or
// negative extents, infinities, NaN) and would then render at a made-up size. Such a
// document has no measurable size, so it is found here first.
std::optional<std::string_view> root_attribute(std::string_view doc, std::string_view name) {
  std::size_t pos = 0;
  while ((pos = doc.find("<svg", pos)) != std::string_view::npos) {
    const std::size_t after = pos + 4;
    if (after < doc.size() && (std::isspace(static_cast<unsigned char>(doc[after])) ||
                               doc[after] == '>' || doc[after] == '/')) {
      break;
    }
    pos = after;
  }
  if (pos == std::string_view::npos) return std::nullopt;
  const std::size_t end = doc.find('>', pos);
  const std::string_view tag =
      doc.substr(pos, end == std::string_view::npos ? doc.npos : end - pos);
  std::size_t at = 0;
  while ((at = tag.find(name, at)) != std::string_view::npos) {
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    std::size_t i = at + name.size();
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (starts && i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const std::size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return tag.substr(i + 1, close - i - 1);
      }
    }
    at += name.size();
  }
  return std::nullopt;
}

std::vector<double> numbers_of(std::string_view text) {
  std::vector<double> out;
  std::string buf(text);
  const char* p = buf.c_str();
  while (*p) {
    while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ',')) ++p;
    if (!*p) break;
    char* next = nullptr;
    const double v = std::strtod(p, &next);
    if (next == p) break;
    out.push_back(v);
    p = next;
  }
  return out;
}

bool declared_size_unmeasurable(std::span<const std::uint8_t> svg) {
  const std::string_view doc(reinterpret_cast<const char*>(svg.data()), svg.size());
  if (auto vb = root_attribute(doc, "viewBox")) {
    const auto n = numbers_of(*vb);
    if (n.size() != 4) return true;
    for (double v : n) {
      if (!std::isfinite(v)) return true;
    }
    if (!(n[2] > 0) || !(n[3] > 0)) return true;
  }
  for (const char* attr : {"width", "height"}) {
    if (auto v = root_attribute(doc, attr)) {
      const auto n = numbers_of(*v);
      if (!n.empty() && (!std::isfinite(n[0]) || n[0] < 0 || std::abs(n[0]) > 3.0e38)) return true;
    }
  }
  return false;
}

struct Candidate {
  fs::path path;
  std::uint32_t w = 0, h = 0;
  std::uint64_t area() const { return static_cast<std::uint64_t>(w) * h; }
};

}  // namespace

std::optional<fs::path> branding_asset(std::string_view stem, std::string_view ext) {
  const auto place = theme_place();
  if (!place) return std::nullopt;
  const std::string file = std::string(stem) + "." + std::string(ext);
  const fs::path base = place->folder / "branding";
  for (const fs::path& p : {base / place->mode / file, base / place->other / file, base / file}) {
    if (is_file(p)) return p;
  }
  return std::nullopt;
}

std::optional<fs::path> best_branding_image(std::string_view folder, std::uint32_t min_width,
                                            std::uint32_t min_height) {
  const auto place = theme_place();
  if (!place) return std::nullopt;
  const fs::path base = place->folder / "branding";
  const std::string sub(folder);
  for (const fs::path& dir : {base / place->mode / sub, base / place->other / sub, base / sub}) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    fs::directory_iterator it(dir, ec);
    if (ec) continue;
    std::optional<Candidate> fitting, small;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const std::string name = it->path().filename().string();
      const std::size_t dot = name.rfind('.');
      if (name == ".." || dot == std::string::npos || dot == 0) continue;
      std::string ext = name.substr(dot + 1);
      const std::string stem = name.substr(0, dot);
      if (!valid_utf8(ext) || !valid_utf8(stem)) continue;
      for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      if (ext != "png" && ext != "jpg" && ext != "jpeg" && ext != "webp") continue;
      const std::size_t xpos = stem.find_first_of("xX");
      if (xpos == std::string::npos) continue;
      const auto w = parse_u32(std::string_view(stem).substr(0, xpos));
      const auto h = parse_u32(std::string_view(stem).substr(xpos + 1));
      if (!w || !h) continue;
      Candidate c{it->path(), *w, *h};
      if (c.w < min_width || c.h < min_height) {
        if (!small || c.area() > small->area() || (c.area() == small->area() && c.w > small->w) ||
            (c.area() == small->area() && c.w == small->w && c.h > small->h)) {
          small = c;
        }
      } else if (!fitting || c.area() < fitting->area() ||
                 (c.area() == fitting->area() && c.w < fitting->w) ||
                 (c.area() == fitting->area() && c.w == fitting->w && c.h < fitting->h)) {
        fitting = c;
      }
    }
    if (fitting) return fitting->path;
    if (small) return small->path;
  }
  return std::nullopt;
}

std::optional<fs::path> icon_path(std::string_view name) {
  const auto place = theme_place();
  if (!place) return std::nullopt;
  // Keyed by the folder too: a lookup that raced with a theme change files its answer under the
  // theme it was made for.
  IconPlace key{place->folder, std::string(name)};
  IconCache& cache = icon_cache();
  {
    std::lock_guard guard(cache.lock);
    if (auto it = cache.places.find(key); it != cache.places.end()) return it->second;
  }
  const std::string file = key.second + ".svg";
  const fs::path catalogue = place->folder / "icons" / "catalogue";
  std::optional<fs::path> found;
  for (const fs::path& p : {catalogue / "filled" / file, catalogue / "line" / file}) {
    if (is_file(p)) {
      found = p;
      break;
    }
  }
  std::lock_guard guard(cache.lock);
  if (cache.places.size() >= kIconPlaceEntries) cache.places.clear();
  cache.places.emplace(std::move(key), found);
  return found;
}

std::optional<IconBitmap> rasterise_icon(std::span<const std::uint8_t> svg, std::uint32_t px) {
  if (px == 0) return std::nullopt;
  if (declared_size_unmeasurable(svg)) return std::nullopt;
  const RsvgLibrary* rsvg = rsvg_library();
  if (!rsvg) return std::nullopt;
  GError* err = nullptr;
  RsvgHandle* handle = rsvg->new_from_data(svg.data(), svg.size(), &err);
  if (!handle) {
    if (err) rsvg->error_free(err);
    return std::nullopt;
  }
  // A document's size: its absolute width and height; else its viewBox; else px × px.
  double w = 0, h = 0;
  if (!rsvg->intrinsic_size_in_pixels(handle, &w, &h)) {
    gboolean has_w = FALSE, has_h = FALSE, has_vb = FALSE;
    RsvgLength lw, lh;
    RsvgRectangle vb;
    rsvg->intrinsic_dimensions(handle, &has_w, &lw, &has_h, &lh, &has_vb, &vb);
    if (has_vb) {
      w = vb.width;
      h = vb.height;
    } else {
      w = px;
      h = px;
    }
  }
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const float m = std::max(fw, fh);
  // A size that is not a finite, non-negative number cannot be measured.
  if (!std::isfinite(fw) || !std::isfinite(fh) || fw < 0 || fh < 0 || !(m > 0)) {
    rsvg->object_unref(handle);
    return std::nullopt;
  }
  const float scale = static_cast<float>(px) / m;
  const std::uint32_t W = saturate_ceil<std::uint32_t>(fw * scale);
  const std::uint32_t H = saturate_ceil<std::uint32_t>(fh * scale);
  const std::uint32_t bw = std::max(W, 1u), bh = std::max(H, 1u);
  if (W >= kMaxSide || H >= kMaxSide || static_cast<std::uint64_t>(bw) * bh * 4 > kMaxBytes) {
    rsvg->object_unref(handle);
    return std::nullopt;
  }
  cairo_surface_t* surf =
      rsvg->image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(bw), static_cast<int>(bh));
  if (rsvg->surface_status(surf) != CAIRO_STATUS_SUCCESS) {
    rsvg->surface_destroy(surf);
    rsvg->object_unref(handle);
    return std::nullopt;
  }
  cairo_t* cr = rsvg->create(surf);
  rsvg->scale(cr, scale, scale);
  RsvgRectangle viewport{0, 0, w, h};
  const gboolean ok = rsvg->render_document(handle, cr, &viewport, &err);
  if (err) rsvg->error_free(err);
  rsvg->destroy(cr);
  rsvg->surface_flush(surf);
  rsvg->object_unref(handle);
  if (!ok) {
    rsvg->surface_destroy(surf);
    return std::nullopt;
  }
  // Cairo keeps native-endian ARGB words; hand out bytes in R, G, B, A order.
  auto out = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(bw) * bh * 4);
  const unsigned char* data = rsvg->image_surface_get_data(surf);
  const int stride = rsvg->image_surface_get_stride(surf);
  for (std::uint32_t y = 0; y < bh; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    std::uint8_t* dst = out->data() + static_cast<std::size_t>(y) * bw * 4;
    for (std::uint32_t x = 0; x < bw; ++x) {
      const std::uint32_t p = row[x];
      dst[x * 4 + 0] = static_cast<std::uint8_t>(p >> 16);
      dst[x * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
      dst[x * 4 + 2] = static_cast<std::uint8_t>(p);
      dst[x * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
    }
  }
  rsvg->surface_destroy(surf);
  return IconBitmap{std::move(out), W, H};
}

namespace {

std::optional<IconBitmap> cached_icon(const IconKey& key) {
  IconCache& cache = icon_cache();
  std::lock_guard guard(cache.lock);
  auto it = cache.entries.find(key);
  if (it != cache.entries.end()) return it->second;
  return std::nullopt;
}

void keep_icon(IconKey key, const IconBitmap& bitmap) {
  IconCache& cache = icon_cache();
  std::lock_guard guard(cache.lock);
  try {
    const std::size_t cost = bitmap.pixels ? bitmap.pixels->size() : 0;
    // An icon larger than the whole budget is not kept.
    if (cost <= kIconCacheBytes && !cache.entries.count(key)) {
      while (!cache.order.empty() && cache.bytes + cost > kIconCacheBytes) {
        auto old = cache.entries.find(cache.order.front());
        if (old != cache.entries.end()) {
          cache.bytes -= old->second.pixels ? old->second.pixels->size() : 0;
          cache.entries.erase(old);
        }
        cache.order.pop_front();
      }
      cache.entries.emplace(key, bitmap);
      cache.order.push_back(std::move(key));
      cache.bytes += cost;
    }
  } catch (...) {
    cache.broken.store(true);
    throw;
  }
}

// The icon file rasterised at px: from the disk cache of earlier runs when it has the file as
// it is now, else from the SVG (and then written there). Not kept in memory.
std::optional<IconBitmap> read_or_rasterise(const fs::path& path, std::uint32_t px) {
  std::optional<fs::path> disk_dir;
  {
    IconCache& cache = icon_cache();
    std::lock_guard guard(cache.lock);
    disk_dir = cache.disk_dir;
  }
  // A bitmap kept from an earlier run is found by the file's stamp, without reading the file.
  // The stamp is taken before the file is read, so a file changed in between is kept under its
  // old stamp and rasterised again next time rather than served stale.
  const std::optional<IconFileStamp> stamp = disk_dir ? icon_file_stamp(path) : std::nullopt;
  std::optional<IconBitmap> bitmap;
  if (stamp) bitmap = read_icon_raster(*disk_dir, *stamp, px);
  if (!bitmap) {
    auto file = read_regular_file(path, kIconFileLimit);
    if (!file) {
      if (file.error().not_regular || file.error().code == EFBIG)
        log_note("theme", "skipping icon {}: {}", path.string(),
                 file.error().code == EFBIG ? "too large" : "not a regular file");
      return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes(file->begin(), file->end());
    bitmap = rasterise_icon(bytes, px);
    if (!bitmap) return std::nullopt;
    if (stamp) write_icon_raster(*disk_dir, *stamp, px, *bitmap);
  }
  return bitmap;
}

}  // namespace

std::optional<IconBitmap> load_icon(std::string_view name, std::uint32_t px) {
  const auto path = icon_path(name);
  if (!path) return std::nullopt;
  IconKey key{*path, px, std::nullopt};
  if (auto hit = cached_icon(key)) return hit;
  // Reading and rasterising happen outside the lock; two callers may both render a miss.
  auto bitmap = read_or_rasterise(*path, px);
  if (bitmap) keep_icon(std::move(key), *bitmap);
  return bitmap;
}

std::optional<IconBitmap> load_tinted_icon(std::string_view name, std::uint32_t px, Color colour) {
  const auto path = icon_path(name);
  if (!path) return std::nullopt;
  IconKey key{
      *path, px,
      std::array{std::bit_cast<std::uint32_t>(colour.r), std::bit_cast<std::uint32_t>(colour.g),
                 std::bit_cast<std::uint32_t>(colour.b), std::bit_cast<std::uint32_t>(colour.a)}};
  if (auto hit = cached_icon(key)) return hit;
  // The plain raster is taken from the cache when another caller keeps it there, and is not
  // added to it: pages showing an icon in one colour hold one copy of its pixels.
  auto plain = cached_icon(IconKey{*path, px, std::nullopt});
  if (!plain) plain = read_or_rasterise(*path, px);
  if (!plain || !plain->pixels) return std::nullopt;
  IconBitmap tinted{
      std::make_shared<const std::vector<std::uint8_t>>(tint_rgba(*plain->pixels, colour)),
      plain->width, plain->height};
  keep_icon(std::move(key), tinted);
  return tinted;
}

void set_icon_raster_dir(std::optional<fs::path> dir) {
  IconCache& cache = icon_cache();
  std::lock_guard guard(cache.lock);
  cache.disk_dir = std::move(dir);
}

void clear_icon_cache() {
  IconCache& cache = icon_cache();
  if (cache.broken.load()) return;
  std::lock_guard guard(cache.lock);
  cache.entries.clear();
  cache.order.clear();
  cache.bytes = 0;
  cache.places.clear();
}

std::size_t icon_cache_bytes() {
  IconCache& cache = icon_cache();
  std::lock_guard guard(cache.lock);
  return cache.bytes;
}

std::size_t icon_cache_size() {
  IconCache& cache = icon_cache();
  std::lock_guard guard(cache.lock);
  return cache.entries.size();
}

std::vector<std::uint8_t> tint_rgba(std::span<const std::uint8_t> pixels, Color colour) {
  auto clamp01 = [](float v) { return std::isnan(v) ? v : std::min(std::max(v, 0.0f), 1.0f); };
  auto byte = [](float v) -> std::uint8_t {
    if (std::isnan(v) || v < 0.0f) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
  };
  const std::uint8_t R = byte(clamp01(colour.r) * 255.0f);
  const std::uint8_t G = byte(clamp01(colour.g) * 255.0f);
  const std::uint8_t B = byte(clamp01(colour.b) * 255.0f);
  const float a0 = clamp01(colour.a);
  const std::size_t n = pixels.size() / 4;
  std::vector<std::uint8_t> out(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    const float a = static_cast<float>(pixels[i * 4 + 3]);
    out[i * 4 + 0] = R;
    out[i * 4 + 1] = G;
    out[i * 4 + 2] = B;
    out[i * 4 + 3] = byte(a0 * (a / 255.0f) * 255.0f);
  }
  return out;
}

}  // namespace fenra
