// Draws a line of text in each interface language (and two right-to-left scripts) on the
// software canvas and compares the picture with the committed one, with a small tolerance.
// FENRA_UPDATE_PICTURES=1 rewrites the committed pictures after an intended change.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "software_render/software_canvas.h"
#include "support/picture.h"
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

TEST(TextRendering, EveryLanguageMatchesItsPicture) {
  for (const auto& line : kLines) {
    SoftwareCanvas canvas(240, 32);
    canvas.clear(Color{1, 1, 1, 1});
    canvas.draw_text(line.text, Color{0.1f, 0.1f, 0.2f, 1}, 6, 22, 16);
    const fs::path expected = kFixtures / (std::string(line.lang) + ".png");
    const auto d = test_support::compare_with_reference(canvas.pixels(), 240, 32, expected,
                                                        test_support::ColorForm::Premultiplied, 48);
    ASSERT_TRUE(d.reference_read) << expected;
    ASSERT_TRUE(d.same_size) << expected;
    // Small rasteriser differences are tolerated; a missing glyph or a wrong font is not.
    EXPECT_LT(d.mean, 1.0) << line.lang << ", drawn: " << d.drawn;
    EXPECT_LT(d.differing_channels, 40u) << line.lang << ", drawn: " << d.drawn;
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
