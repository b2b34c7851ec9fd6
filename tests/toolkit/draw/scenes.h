#pragma once
// A PNG comparison with a small tolerance against the pictures committed under
// tests/fixtures/scenes. FENRA_UPDATE_SCENES=1 rewrites the expected pictures from the current
// drawing.

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "draw/software.h"
#include "toolkit/draw/scene_trees.h"

namespace scenes {

using namespace fenra;

inline std::filesystem::path scene_path(const std::string& name) {
  return std::filesystem::path(TALVIO_SOURCE_DIR) / "tests/fixtures/scenes" / (name + ".png");
}

// Straight RGBA bytes of the canvas (it keeps premultiplied ones).
inline std::vector<std::uint8_t> straight_rgba(const SoftwareCanvas& c) {
  std::vector<std::uint8_t> out(c.pixels().begin(), c.pixels().end());
  for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
    unsigned a = out[i + 3];
    if (a == 0 || a == 255) continue;
    for (int k = 0; k < 3; ++k)
      out[i + k] = static_cast<std::uint8_t>(std::min(255u, out[i + k] * 255u / a));
  }
  return out;
}

inline bool write_png(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba,
                      std::uint32_t w, std::uint32_t h) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  img.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&img, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

inline bool read_png(const std::filesystem::path& path, std::vector<std::uint8_t>& rgba,
                     std::uint32_t& w, std::uint32_t& h) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGBA;
  rgba.resize(PNG_IMAGE_SIZE(img));
  w = img.width;
  h = img.height;
  return png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr) != 0;
}

struct ImageDiff {
  bool loaded = false;
  bool same_size = false;
  std::size_t differing = 0;  // pixels with a channel off by more than the tolerance
  std::size_t total = 0;
};

// Compares with the expected image; with FENRA_UPDATE_SCENES set, writes it instead. The
// actual picture is also written to the build tree for inspection.
inline ImageDiff compare_scene(const SoftwareCanvas& canvas, const std::string& name,
                               int tolerance = 48) {
  auto actual = straight_rgba(canvas);
  std::filesystem::create_directories(std::filesystem::path(TALVIO_BINARY_DIR) / "scenes");
  write_png(std::filesystem::path(TALVIO_BINARY_DIR) / "scenes" / (name + ".png"), actual,
            canvas.width(), canvas.height());
  if (const char* u = std::getenv("FENRA_UPDATE_SCENES"); u && *u && std::string(u) != "0")
    write_png(scene_path(name), actual, canvas.width(), canvas.height());
  ImageDiff d;
  std::vector<std::uint8_t> expected;
  std::uint32_t w = 0, h = 0;
  d.loaded = read_png(scene_path(name), expected, w, h);
  if (!d.loaded) return d;
  d.same_size = w == canvas.width() && h == canvas.height();
  if (!d.same_size) return d;
  d.total = static_cast<std::size_t>(w) * h;
  for (std::size_t i = 0; i < d.total; ++i) {
    for (int k = 0; k < 4; ++k) {
      if (std::abs(int(actual[i * 4 + k]) - int(expected[i * 4 + k])) > tolerance) {
        ++d.differing;
        break;
      }
    }
  }
  return d;
}

}  // namespace scenes
