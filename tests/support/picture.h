#pragma once
// Pictures in the tests: PNG files read and written through libpng, and the one comparison of a
// drawn picture with its committed reference that every picture test uses.
// FENRA_UPDATE_PICTURES=1 makes the comparison write the drawn pictures over the references,
// after an intended change of the drawing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace test_support {

// Rows of R, G, B, A bytes, top to bottom; a PNG's colours are straight (not premultiplied).
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  const unsigned char* at(int x, int y) const {
    return &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)) *
                   4];
  }
};

std::optional<RgbaImage> read_png(const std::filesystem::path& path);
bool write_png(const std::filesystem::path& path, const RgbaImage& image);

// Reads a PNG's size and the RGBA pixel at (x, y); false when unreadable.
bool png_pixel(const std::string& path, int x, int y, unsigned char rgba[4], int* width = nullptr,
               int* height = nullptr);

// Between the premultiplied bytes a canvas holds and straight ones, rounded as cairo rounds.
RgbaImage straight_from_premultiplied(std::span<const std::uint8_t> bytes, int width, int height);
RgbaImage premultiplied(const RgbaImage& straight);

enum class ColorForm : std::uint8_t {
  Premultiplied,  // as the canvas draws: faint pixels weigh little
  Straight,       // as the file stores: every pixel's colour counts alike
};

// How far a drawn picture lies from its reference.
struct PictureComparison {
  bool reference_read = false;
  bool same_size = false;
  std::size_t pixels = 0;
  std::size_t differing_pixels = 0;    // with a channel off by more than the tolerance
  std::size_t differing_channels = 0;  // channels off by more than the tolerance
  int worst = 0;                       // the largest difference of one channel
  double mean = 0;                     // the mean difference over every channel
  // Where the drawn picture was written for a look, when any channel was off by more than the
  // tolerance (under the build's folder "pictures"); empty otherwise.
  std::filesystem::path drawn;
};

// Compares `drawn` (a canvas's premultiplied bytes) with the PNG `reference`, channel by channel
// in the given form, a channel counting as differing when it is off by more than `tolerance`.
PictureComparison compare_with_reference(std::span<const std::uint8_t> drawn, int width, int height,
                                         const std::filesystem::path& reference, ColorForm form,
                                         int tolerance);

}  // namespace test_support
