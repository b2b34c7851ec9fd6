#pragma once
// Rasterised icons kept on disk between runs, so that a window whose icons were drawn before
// neither loads the SVG renderer (and the libraries it pulls in) nor reads the icon files at
// all. One file per icon file and pixel size, named by a hash of the icon file's stamp (its path
// and what one stat says of it) and holding that stamp: a kept file is used only while the icon
// file is exactly as it was, so an edited icon is rasterised afresh.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "fenra/icon_bitmap.h"

namespace fenra {

// What tells one state of an icon file from every other without reading it. Writing the file,
// replacing it or changing its attributes moves its change time, which no program can set back.
struct IconFileStamp {
  std::string path;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  std::uint64_t inode = 0;
  std::uint64_t device = 0;
  bool operator==(const IconFileStamp&) const = default;
};

// The stamp of the regular file at `path` (symbolic links followed); none when there is no
// regular file there.
std::optional<IconFileStamp> icon_file_stamp(const std::filesystem::path& path);

// <XDG_CACHE_HOME>/<app_id>/icons, else <HOME>/.cache/<app_id>/icons; none for an unusable
// app id, a relative or empty XDG_CACHE_HOME with no HOME, or no HOME.
std::optional<std::filesystem::path> icon_raster_dir(std::string_view app_id,
                                                     const std::optional<std::string>& cache_home,
                                                     const std::optional<std::string>& home);

// The kept file's name for one icon file state at one size.
std::string icon_raster_name(const IconFileStamp& stamp, std::uint32_t px);

// The file's bytes for a bitmap rasterised from the file of `stamp` at `px`.
std::string encode_icon_raster(const IconFileStamp& stamp, std::uint32_t px,
                               const IconBitmap& bitmap);
// The bitmap in a file's bytes; none unless they were made from the file of exactly `stamp`
// at `px` and are whole and consistent.
std::optional<IconBitmap> decode_icon_raster(std::string_view bytes, const IconFileStamp& stamp,
                                             std::uint32_t px);

// Reads the kept bitmap from `dir`; none when there is none or it does not fit.
std::optional<IconBitmap> read_icon_raster(const std::filesystem::path& dir,
                                           const IconFileStamp& stamp, std::uint32_t px);
// Keeps the bitmap in `dir` (made private when missing), replacing the file whole; failures
// only mean it is rasterised again next time.
void write_icon_raster(const std::filesystem::path& dir, const IconFileStamp& stamp,
                       std::uint32_t px, const IconBitmap& bitmap);

}  // namespace fenra
