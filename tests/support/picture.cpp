/*
 * Reads and writes PNGs through libpng's simplified API, converts between premultiplied and
 * straight RGBA, and compares a drawn canvas with its reference file. compare_with_reference turns
 * the canvas bytes straight and may first overwrite the reference with them. It then reads the
 * reference back, brings both pictures to the chosen colour form and counts channels off by more
 * than the tolerance, writing the drawn picture out for a look when any pixel differs.
 */
#include "support/picture.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace test_support {

namespace {

bool updating_references() {
  const char* v = std::getenv("FENRA_UPDATE_PICTURES");
  // Any non-empty value other than "0" turns updating on; unset, empty or "0" leaves the
  // references alone.
  return v && *v && std::string_view(v) != "0";
}

// Where a drawn picture goes for a look: its reference's path below the fixtures folder, under
// the build's folder "pictures".
std::filesystem::path drawn_path(const std::filesystem::path& reference) {
  const auto fixtures = std::filesystem::path(TALVIO_SOURCE_DIR) / "tests/fixtures";
  auto relative = reference.lexically_relative(fixtures);
  // A reference outside the fixtures folder (its relative path starts with "..") keeps only its
  // file name: tests/fixtures/ui/a.png lands at pictures/ui/a.png, /elsewhere/b.png at
  // pictures/b.png.
  if (relative.empty() || *relative.begin() == "..") relative = reference.filename();
  return std::filesystem::path(TALVIO_BINARY_DIR) / "pictures" / relative;
}

}  // namespace

std::optional<RgbaImage> read_png(const std::filesystem::path& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return std::nullopt;
  // Setting the format after begin_read makes finish_read convert to 8-bit RGBA, so PNG_IMAGE_SIZE
  // with the default row stride is width × height × 4 bytes.
  img.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.pixels.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, out.pixels.data(), 0, nullptr)) return std::nullopt;
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  return out;
}

bool write_png(const std::filesystem::path& path, const RgbaImage& image) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(image.width);
  img.height = static_cast<png_uint_32>(image.height);
  img.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&img, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

bool png_pixel(const std::string& path, int x, int y, unsigned char rgba[4], int* width,
               int* height) {
  auto img = read_png(path);
  if (!img) return false;
  if (width) *width = img->width;
  if (height) *height = img->height;
  if (x < 0 || y < 0 || x >= img->width || y >= img->height) return false;
  std::memcpy(rgba, img->at(x, y), 4);
  return true;
}

RgbaImage straight_from_premultiplied(std::span<const std::uint8_t> bytes, int width, int height) {
  RgbaImage out{width, height, std::vector<unsigned char>(bytes.begin(), bytes.end())};
  for (std::size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
    const unsigned a = out.pixels[i + 3];
    if (a == 0 || a == 255) continue;
    // Each colour becomes c × 255 / a, rounded to nearest and capped at 255: a = 128, c = 100
    // gives (25500 + 64) / 128 = 199.
    for (int k = 0; k < 3; ++k)
      out.pixels[i + k] =
          static_cast<unsigned char>(std::min(255u, (out.pixels[i + k] * 255u + a / 2) / a));
  }
  return out;
}

RgbaImage premultiplied(const RgbaImage& straight) {
  RgbaImage out = straight;
  for (std::size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
    const unsigned a = out.pixels[i + 3];
    if (a == 255) continue;
    for (int k = 0; k < 3; ++k) {
      // (t + (t >> 8)) >> 8 divides by 255 with rounding: a = 128, c = 200 gives t = 25728, then
      // (25728 + 100) >> 8 = 100, as 128 × 200 / 255 ≈ 100.4.
      const unsigned t = a * out.pixels[i + k] + 0x80;
      out.pixels[i + k] = static_cast<unsigned char>((t + (t >> 8)) >> 8);
    }
  }
  return out;
}

PictureComparison compare_with_reference(std::span<const std::uint8_t> drawn, int width, int height,
                                         const std::filesystem::path& reference, ColorForm form,
                                         int tolerance) {
  PictureComparison c;
  const RgbaImage drawn_straight = straight_from_premultiplied(drawn, width, height);
  // The reference is written before it is read back, so when updating the comparison runs against
  // the picture just drawn.
  if (updating_references()) write_png(reference, drawn_straight);
  auto want = read_png(reference);
  c.reference_read = want.has_value();
  if (!want) return c;
  c.same_size = want->width == width && want->height == height;
  if (!c.same_size) return c;
  const RgbaImage got_form = form == ColorForm::Straight
                                 ? drawn_straight
                                 : RgbaImage{width, height, {drawn.begin(), drawn.end()}};
  const RgbaImage want_form = form == ColorForm::Straight ? *want : premultiplied(*want);
  // Both pictures are read as width × height × 4 bytes; same_size vouches for the reference, and
  // `drawn` must hold at least as many.
  c.pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  long long total = 0;
  for (std::size_t i = 0; i < c.pixels; ++i) {
    bool differs = false;
    for (std::size_t k = 0; k < 4; ++k) {
      const int d = std::abs(int{got_form.pixels[i * 4 + k]} - int{want_form.pixels[i * 4 + k]});
      total += d;
      c.worst = std::max(c.worst, d);
      if (d > tolerance) {
        ++c.differing_channels;
        differs = true;
      }
    }
    c.differing_pixels += differs;
  }
  // A 2 × 2 picture with one channel off by 8 gives 8 / 16 = 0.5.
  c.mean = c.pixels ? static_cast<double>(total) / static_cast<double>(c.pixels * 4) : 0.0;
  if (c.differing_pixels > 0) {
    c.drawn = drawn_path(reference);
    std::filesystem::create_directories(c.drawn.parent_path());
    // A failed write leaves drawn empty, as though no picture had been written.
    if (!write_png(c.drawn, drawn_straight)) c.drawn.clear();
  }
  return c;
}

}  // namespace test_support
