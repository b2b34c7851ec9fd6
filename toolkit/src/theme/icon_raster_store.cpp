/*
 * Keeps rasterised icon bitmaps as files in a per-app cache folder, each tied to the stat stamp of
 * the icon file it came from. icon_file_stamp takes that stamp, and icon_raster_name hashes the
 * stamp's encoded bytes with FNV-1a into a file name. encode_icon_raster and decode_icon_raster
 * write and check a header of magic, pixel size and the full stamp ahead of the raw pixels.
 * read_icon_raster and write_icon_raster add size limits, private directory creation and an atomic
 * rename, so a stale or torn file decodes to nothing rather than to a wrong bitmap.
 */
#include "theme/icon_raster_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fenra/env_folder.h"
#include "fenra/regular_file.h"

namespace fenra {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "fenra icon raster 2\n";
// Larger icons are not kept: they are rare, and the file is read whole.
constexpr std::uint64_t kMaxPixelBytes = 4 * 1024 * 1024;
// Stamps with longer paths are neither read nor written; this also keeps the read limit in
// read_icon_raster bounded.
constexpr std::size_t kMaxPathBytes = 4096;

// 64-bit FNV-1a over the bytes; the seed parameter lets a hash be continued over more input.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t h = 0xcbf29ce484222325ull) {
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

// Little-endian, byte by byte, so a kept file reads the same whatever the host's byte order.
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void put_u64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Reads a little-endian u32 and advances `in`; returns false and leaves `in` untouched when fewer
// than four bytes remain.
bool take_u32(std::string_view& in, std::uint32_t& v) {
  if (in.size() < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

// The stamp as it is written into a kept file: path length, path, then the numbers.
std::string stamp_bytes(const IconFileStamp& s) {
  std::string out;
  put_u32(out, static_cast<std::uint32_t>(s.path.size()));
  out += s.path;
  put_u64(out, s.size);
  put_u64(out, static_cast<std::uint64_t>(s.modified_ns));
  put_u64(out, static_cast<std::uint64_t>(s.changed_ns));
  put_u64(out, s.inode);
  put_u64(out, s.device);
  return out;
}

// Rejects ids that would escape or collapse the cache folder when joined as one path component:
// empty, containing a slash, or "." or "..".
bool usable_app_id(std::string_view id) {
  return !id.empty() && id.find('/') == std::string_view::npos && id != "." && id != "..";
}

// Creates missing ancestors first, recursively, and each new directory with mode 0700; existing
// ancestors keep their own modes.
bool make_private_dirs(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  const fs::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir && !make_private_dirs(parent)) return false;
  // EEXIST is accepted because another process may create the directory at the same moment; the
  // is_directory check below still refuses a non-directory at that path.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return fs::is_directory(dir, ec);
}

}  // namespace

std::optional<IconFileStamp> icon_file_stamp(const fs::path& path) {
  struct stat st {};
  // stat follows symbolic links, so the target is stamped while s.path keeps the link's own path;
  // directories and missing paths give none.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  IconFileStamp s;
  s.path = path.string();
  s.size = static_cast<std::uint64_t>(st.st_size);
  // Nanoseconds are seconds times 10^9 plus the nanosecond field: 12 s and 5 ns give 12000000005.
  s.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  s.device = static_cast<std::uint64_t>(st.st_dev);
  return s;
}

std::optional<fs::path> icon_raster_dir(std::string_view app_id,
                                        const std::optional<std::string>& cache_home,
                                        const std::optional<std::string>& home) {
  if (!usable_app_id(app_id)) return std::nullopt;
  const auto cache = base_folder(cache_home, home, ".cache");
  if (!cache) return std::nullopt;
  return *cache / std::string(app_id) / "icons";
}

// Sixteen hex digits of the stamp hash, a dash and the size, then ".raster"; at most 16+1+10+7
// characters plus the terminator, well within 48.
std::string icon_raster_name(const IconFileStamp& stamp, std::uint32_t px) {
  char name[48];
  std::snprintf(name, sizeof name, "%016llx-%u.raster",
                static_cast<unsigned long long>(fnv1a(stamp_bytes(stamp))), px);
  return name;
}

std::string encode_icon_raster(const IconFileStamp& stamp, std::uint32_t px,
                               const IconBitmap& bitmap) {
  // Layout: magic, px, stamp bytes, width, height, then the pixels as given; the pixel count is
  // not checked here, write_icon_raster checks it first.
  std::string out(kMagic);
  put_u32(out, px);
  out += stamp_bytes(stamp);
  put_u32(out, bitmap.width);
  put_u32(out, bitmap.height);
  if (bitmap.pixels)
    out.append(reinterpret_cast<const char*>(bitmap.pixels->data()), bitmap.pixels->size());
  return out;
}

std::optional<IconBitmap> decode_icon_raster(std::string_view in, const IconFileStamp& stamp,
                                             std::uint32_t px) {
  // Each header field is compared with what the caller expects, so a file-name hash collision or a
  // stale file yields none rather than another icon's pixels.
  if (in.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  in.remove_prefix(kMagic.size());
  std::uint32_t kept_px = 0, w = 0, h = 0;
  if (!take_u32(in, kept_px) || kept_px != px) return std::nullopt;
  const std::string expected = stamp_bytes(stamp);
  if (in.substr(0, expected.size()) != expected) return std::nullopt;
  in.remove_prefix(expected.size());
  if (!take_u32(in, w) || !take_u32(in, h)) return std::nullopt;
  // Four bytes per pixel, with a zero side counted as one: a 0x0 bitmap must carry 4 bytes, a
  // 32x32 one 4096.
  const std::uint64_t pixel_bytes =
      static_cast<std::uint64_t>(std::max(w, 1u)) * std::max(h, 1u) * 4;
  // The byte count must match exactly, so trailing bytes are refused; 1024x1024 is the largest
  // square that passes the 4 MiB limit.
  if (pixel_bytes > kMaxPixelBytes || in.size() != pixel_bytes) return std::nullopt;
  auto pixels = std::make_shared<std::vector<std::uint8_t>>(in.begin(), in.end());
  return IconBitmap{std::move(pixels), w, h};
}

std::optional<IconBitmap> read_icon_raster(const fs::path& dir, const IconFileStamp& stamp,
                                           std::uint32_t px) {
  // The read limit is the magic, 64 bytes for the fixed fields (4+4+40+4+4 = 56 are used), the
  // path and the largest pixel block, so every valid file fits.
  if (stamp.path.size() > kMaxPathBytes) return std::nullopt;
  auto bytes = read_regular_file(dir / icon_raster_name(stamp, px),
                                 kMagic.size() + 64 + stamp.path.size() + kMaxPixelBytes);
  if (!bytes) return std::nullopt;
  return decode_icon_raster(*bytes, stamp, px);
}

void write_icon_raster(const fs::path& dir, const IconFileStamp& stamp, std::uint32_t px,
                       const IconBitmap& bitmap) {
  // Refuses bitmaps that decode_icon_raster would reject, so nothing is written that could never
  // be read back.
  if (stamp.path.size() > kMaxPathBytes || !bitmap.pixels) return;
  const std::uint64_t pixel_bytes =
      static_cast<std::uint64_t>(std::max(bitmap.width, 1u)) * std::max(bitmap.height, 1u) * 4;
  if (pixel_bytes > kMaxPixelBytes || bitmap.pixels->size() != pixel_bytes) return;
  if (!make_private_dirs(dir)) return;
  const std::string bytes = encode_icon_raster(stamp, px, bitmap);
  const std::string name = icon_raster_name(stamp, px);
  // Written beside its final name and renamed over it: a reader sees the old file or the new
  // one whole, never a half-written one.
  std::string temp = (dir / (name + ".XXXXXX")).string();
  // mkostemp replaces the XXXXXX suffix in place and creates the file exclusively; O_CLOEXEC keeps
  // the descriptor out of child processes.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  std::size_t done = 0;
  // A partial write continues from where it stopped and EINTR retries; any other error or a
  // zero-length write ends the loop with the file incomplete.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool whole = done == bytes.size();
  // The file is closed in every case first; the temporary is removed when close fails, the write
  // was short or the rename fails, so any earlier kept file stays in place.
  if (::close(fd) != 0 || !whole || ::rename(temp.c_str(), (dir / name).c_str()) != 0)
    ::unlink(temp.c_str());
}

}  // namespace fenra
