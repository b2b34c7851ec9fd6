#pragma once
// Rasterised icons kept on disk between runs, so that a window whose icons were drawn before
// never loads the SVG renderer (and the libraries it pulls in) at all. One file per document
// and pixel size, named by a hash of the document and holding the document itself: a file is
// used only for exactly the bytes it was made from, so an edited icon is rasterised afresh.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fenra/icon_bitmap.h"

namespace fenra {

// <XDG_CACHE_HOME>/<app_id>/icons, else <HOME>/.cache/<app_id>/icons; none for an unusable
// app id, a relative or empty XDG_CACHE_HOME with no HOME, or no HOME.
std::optional<std::filesystem::path> icon_raster_dir(std::string_view app_id,
                                                     const std::optional<std::string>& cache_home,
                                                     const std::optional<std::string>& home);

// The file name of one document at one size.
std::string icon_raster_name(std::span<const std::uint8_t> svg, std::uint32_t px);

// The file's bytes for a bitmap rasterised from `svg` at `px`.
std::string encode_icon_raster(std::span<const std::uint8_t> svg, std::uint32_t px,
                               const IconBitmap& bitmap);
// The bitmap in a file's bytes; none unless they were made from exactly `svg` at `px` and are
// whole and consistent.
std::optional<IconBitmap> decode_icon_raster(std::string_view bytes,
                                             std::span<const std::uint8_t> svg, std::uint32_t px);

// Reads the kept bitmap from `dir`; none when there is none or it does not fit.
std::optional<IconBitmap> read_icon_raster(const std::filesystem::path& dir,
                                           std::span<const std::uint8_t> svg, std::uint32_t px);
// Keeps the bitmap in `dir` (made private when missing), replacing the file whole; failures
// only mean it is rasterised again next time.
void write_icon_raster(const std::filesystem::path& dir, std::span<const std::uint8_t> svg,
                       std::uint32_t px, const IconBitmap& bitmap);

}  // namespace fenra
