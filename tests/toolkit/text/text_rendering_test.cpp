// Draws a line of text in each interface language (and two right-to-left scripts) on the
// software canvas and compares the picture with the committed one, with a small tolerance.
// FENRA_WRITE_EXPECTED=1 rewrites the committed pictures after an intended change.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "draw/software.h"
#include "text/canvas_text.h"

namespace fenra {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(TALVIO_SOURCE_DIR) / "tests/fixtures/text";

struct Line {
  const char* lang;
  const char* text;
};

const Line kLines[] = {
    {"en", "Settings · Wi-Fi"},    {"es", "Ajustes · Pantalla"},  {"zh", "设置 · 无线局域网"},
    {"hi", "सेटिंग्स · डिस्प्ले"},       {"fr", "Paramètres · Écran"},  {"de", "Einstellungen · Töne"},
    {"pt", "Configurações · Som"}, {"ja", "設定 · ディスプレイ"}, {"ru", "Настройки · Экран"},
    {"ko", "설정 · 디스플레이"},   {"he", "הגדרות · Wi-Fi"},      {"ar", "الإعدادات · 5G"},
};

void write_png(const SoftwareCanvas& canvas, const fs::path& path) {
  const int w = static_cast<int>(canvas.width()), h = static_cast<int>(canvas.height());
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const auto px = canvas.pixels();
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      row[x] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
               (std::uint32_t{p[1]} << 8) | p[2];
    }
  }
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

// Premultiplied RGBA bytes of a PNG, or empty when it cannot be read.
std::vector<std::uint8_t> read_png(const fs::path& path, int& w, int& h) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  std::vector<std::uint8_t> out;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    w = cairo_image_surface_get_width(s);
    h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    out.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = &out[(static_cast<std::size_t>(y) * w + x) * 4];
        p[0] = (row[x] >> 16) & 0xFF;
        p[1] = (row[x] >> 8) & 0xFF;
        p[2] = row[x] & 0xFF;
        p[3] = row[x] >> 24;
      }
    }
  }
  cairo_surface_destroy(s);
  return out;
}

TEST(TextRendering, EveryLanguageMatchesItsPicture) {
  const bool rewrite = std::getenv("FENRA_WRITE_EXPECTED") != nullptr;
  for (const auto& line : kLines) {
    SoftwareCanvas canvas(240, 32);
    canvas.clear(Color{1, 1, 1, 1});
    canvas.draw_text(line.text, Color{0.1f, 0.1f, 0.2f, 1}, 6, 22, 16);
    const fs::path expected = kFixtures / (std::string(line.lang) + ".png");
    if (rewrite) {
      write_png(canvas, expected);
      continue;
    }
    int w = 0, h = 0;
    const auto want = read_png(expected, w, h);
    ASSERT_FALSE(want.empty()) << expected;
    ASSERT_EQ(w, 240);
    ASSERT_EQ(h, 32);
    const auto got = canvas.pixels();
    long total = 0;
    int far_off = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const int d = std::abs(static_cast<int>(got[i]) - static_cast<int>(want[i]));
      total += d;
      far_off += d > 48;
    }
    const double mean = static_cast<double>(total) / static_cast<double>(want.size());
    // Small rasteriser differences are tolerated; a missing glyph or a wrong font is not.
    EXPECT_LT(mean, 1.0) << line.lang;
    EXPECT_LT(far_off, 40) << line.lang;
    if (mean >= 1.0 || far_off >= 40) {
      write_png(canvas,
                fs::temp_directory_path() / (std::string("fenra-text-") + line.lang + ".png"));
    }
  }
}

TEST(TextRendering, EveryLanguageFindsAFontForEachCharacter) {
  // No line may come out with missing-glyph boxes: every glyph exists in the font it came from.
  const FontRef primary = primary_font();
  for (const auto& line : kLines) {
    const auto run = shape_with_fallback(line.text, primary, primary, 16);
    ASSERT_FALSE(run->empty()) << line.lang;
    for (const auto& g : *run) EXPECT_NE(g.glyph_id, 0u) << line.lang;
  }
}

}  // namespace
}  // namespace fenra
