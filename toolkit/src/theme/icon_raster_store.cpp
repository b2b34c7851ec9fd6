#include "theme/icon_raster_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fenra/regular_file.h"

namespace fenra {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "fenra icon raster 1\n";
// Larger icons are not kept: they are rare, and the file is read whole.
constexpr std::uint64_t kMaxPixelBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;

std::uint64_t fnv1a(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

bool take_u32(std::string_view& in, std::uint32_t& v) {
  if (in.size() < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

bool usable_app_id(std::string_view id) {
  return !id.empty() && id.find('/') == std::string_view::npos && id != "." && id != "..";
}

bool make_private_dirs(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  const fs::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir && !make_private_dirs(parent)) return false;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return fs::is_directory(dir, ec);
}

}  // namespace

std::optional<fs::path> icon_raster_dir(std::string_view app_id,
                                        const std::optional<std::string>& cache_home,
                                        const std::optional<std::string>& home) {
  if (!usable_app_id(app_id)) return std::nullopt;
  if (cache_home && !cache_home->empty() && cache_home->front() == '/')
    return fs::path(*cache_home) / std::string(app_id) / "icons";
  if (home && !home->empty() && home->front() == '/')
    return fs::path(*home) / ".cache" / std::string(app_id) / "icons";
  return std::nullopt;
}

std::string icon_raster_name(std::span<const std::uint8_t> svg, std::uint32_t px) {
  char name[48];
  std::snprintf(name, sizeof name, "%016llx-%u.raster", static_cast<unsigned long long>(fnv1a(svg)),
                px);
  return name;
}

std::string encode_icon_raster(std::span<const std::uint8_t> svg, std::uint32_t px,
                               const IconBitmap& bitmap) {
  std::string out(kMagic);
  put_u32(out, px);
  put_u32(out, static_cast<std::uint32_t>(svg.size()));
  out.append(reinterpret_cast<const char*>(svg.data()), svg.size());
  put_u32(out, bitmap.width);
  put_u32(out, bitmap.height);
  if (bitmap.pixels)
    out.append(reinterpret_cast<const char*>(bitmap.pixels->data()), bitmap.pixels->size());
  return out;
}

std::optional<IconBitmap> decode_icon_raster(std::string_view in, std::span<const std::uint8_t> svg,
                                             std::uint32_t px) {
  if (in.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  in.remove_prefix(kMagic.size());
  std::uint32_t kept_px = 0, doc_size = 0, w = 0, h = 0;
  if (!take_u32(in, kept_px) || kept_px != px) return std::nullopt;
  if (!take_u32(in, doc_size) || doc_size != svg.size() || in.size() < doc_size)
    return std::nullopt;
  if (doc_size != 0 && std::memcmp(in.data(), svg.data(), doc_size) != 0) return std::nullopt;
  in.remove_prefix(doc_size);
  if (!take_u32(in, w) || !take_u32(in, h)) return std::nullopt;
  const std::uint64_t pixel_bytes =
      static_cast<std::uint64_t>(std::max(w, 1u)) * std::max(h, 1u) * 4;
  if (pixel_bytes > kMaxPixelBytes || in.size() != pixel_bytes) return std::nullopt;
  auto pixels = std::make_shared<std::vector<std::uint8_t>>(in.begin(), in.end());
  return IconBitmap{std::move(pixels), w, h};
}

std::optional<IconBitmap> read_icon_raster(const fs::path& dir, std::span<const std::uint8_t> svg,
                                           std::uint32_t px) {
  if (svg.size() > kMaxDocumentBytes) return std::nullopt;
  auto bytes = read_regular_file(dir / icon_raster_name(svg, px),
                                 kMagic.size() + 16 + svg.size() + kMaxPixelBytes);
  if (!bytes) return std::nullopt;
  return decode_icon_raster(*bytes, svg, px);
}

void write_icon_raster(const fs::path& dir, std::span<const std::uint8_t> svg, std::uint32_t px,
                       const IconBitmap& bitmap) {
  if (svg.size() > kMaxDocumentBytes || !bitmap.pixels) return;
  const std::uint64_t pixel_bytes =
      static_cast<std::uint64_t>(std::max(bitmap.width, 1u)) * std::max(bitmap.height, 1u) * 4;
  if (pixel_bytes > kMaxPixelBytes || bitmap.pixels->size() != pixel_bytes) return;
  if (!make_private_dirs(dir)) return;
  const std::string bytes = encode_icon_raster(svg, px, bitmap);
  // Written beside its final name and renamed over it: a reader sees the old file or the new
  // one whole, never a half-written one.
  std::string temp = (dir / (icon_raster_name(svg, px) + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool whole = done == bytes.size();
  if (::close(fd) != 0 || !whole ||
      ::rename(temp.c_str(), (dir / icon_raster_name(svg, px)).c_str()) != 0)
    ::unlink(temp.c_str());
}

}  // namespace fenra
