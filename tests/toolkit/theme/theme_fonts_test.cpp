/*
 * Checks how theme font families become one shared font set. load_theme_fonts reads each family's
 * sources into handles keyed by family, weight and style, writes one stderr line for each source
 * it cannot load, and keeps each family's fallback list so that find_font can follow it. Later
 * tests check that theme_fonts() hands out one set per active theme and none for the built-in
 * theme. Font files are written into temporary folders, either from the embedded font or as a copy
 * of a system font, so the two can be told apart by their byte size.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_env.h"
#include "text/system_fonts.h"
#include "theme/active.h"
#include "theme/fonts.h"

namespace fenra {
namespace {

using talvio::test::TempDir;
using talvio::test::write_file;

// Writes the embedded primary font's bytes to a file in the folder and returns its path; the byte
// span is viewed as chars because write_file takes text.
std::string font_file(const TempDir& dir, const char* name) {
  const auto v = embedded_primary_font();
  const auto path = dir.path() / name;
  write_file(path, std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
  return path.string();
}

// Another font than the embedded one, copied into the folder.
std::string other_font_file(const TempDir& dir, const char* name) {
  const auto path = dir.path() / name;
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", path);
  return path.string();
}

TEST(ThemeFonts, LoadableSourcesAreFiledAndTheRestSkippedWithOneLineEach) {
  TempDir dir("fenra-theme-fonts");
  const auto good = font_file(dir, "good.ttf");
  const auto later = other_font_file(dir, "later.ttf");
  write_file(dir.path() / "junk.ttf", "not a font");
  const auto missing = (dir.path() / "missing.ttf").string();
  const auto junk = (dir.path() / "junk.ttf").string();

  std::unordered_map<std::string, FontFamily> families;
  families["body"] = FontFamily{"Body",
                                {},
                                {{good, 700, FontStyle::Italic},
                                 {later, 700, FontStyle::Italic},
                                 {missing, 400, FontStyle::Normal}}};
  families["broken"] = FontFamily{"Broken", {"body"}, {{junk, 400, FontStyle::Normal}}};

  // Capture wraps only the load, so err holds just the skip lines that load_theme_fonts writes.
  testing::internal::CaptureStderr();
  const FontSet set = load_theme_fonts(families);
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_NE(err.find("[fenra] skipping font " + missing + " (weight 400, Normal): "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[fenra] skipping font " + junk + " (weight 400, Normal): parse error: "),
            std::string::npos)
      << err;
  // Of the four sources, one key is filed: good and later share weight 700 Italic and so share one
  // entry, while missing and junk are skipped.
  ASSERT_EQ(set.fonts.size(), 1u);
  ASSERT_TRUE(set.fonts.contains({"body", 700, FontStyle::Italic}));
  // The later source of the same weight and style replaced the earlier one.
  const auto& filed = set.fonts.at({"body", 700, FontStyle::Italic});
  ASSERT_TRUE(filed && filed->bytes());
  // Byte size tells the two 700 Italic candidates apart: the filed bytes match the copied file and
  // not the embedded font.
  EXPECT_EQ(filed->bytes()->size(), std::filesystem::file_size(later));
  EXPECT_NE(filed->bytes()->size(), embedded_primary_font().size());
  // A family without loadable fonts still leads on to its fallbacks.
  EXPECT_EQ(set.fallbacks.at("broken"), std::vector<std::string>{"body"});
  // body has an empty fallback list, and it gets no entry in fallbacks.
  EXPECT_FALSE(set.fallbacks.contains("body"));
  // broken has no loaded font, so the lookup for 400 Normal goes on to body, whose only font is
  // 700 Italic, and that handle comes back.
  const auto found = find_font(set, "broken", 400, FontStyle::Normal);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, set.fonts.at({"body", 700, FontStyle::Italic}));
}

TEST(ThemeFonts, OneFileNamedAtManyWeightsIsReadOnceAndShared) {
  TempDir dir("fenra-theme-fonts");
  const auto path = other_font_file(dir, "family.ttf");
  std::unordered_map<std::string, FontFamily> families;
  families["body"] = FontFamily{"Body", {}, {}};
  for (std::uint16_t weight = 100; weight <= 900; weight += 100)
    for (const FontStyle style : {FontStyle::Normal, FontStyle::Italic})
      families["body"].sources.push_back({path, weight, style});
  // The same file under another family, and under another name of it.
  families["title"] =
      FontFamily{"Title", {}, {{dir.path() / "." / "family.ttf", 700, FontStyle::Normal}}};

  const FontSet set = load_theme_fonts(families);
  // Nine weights from 100 to 900 in two styles give 18 body keys, plus one title key: 19.
  ASSERT_EQ(set.fonts.size(), 19u);
  const FontHandle& first = set.fonts.begin()->second;
  ASSERT_TRUE(first);
  // Every key holds the first key's handle, so the file was read once, even when named through a
  // path with "." in it and under another family.
  for (const auto& [key, font] : set.fonts) EXPECT_EQ(font, first) << std::get<0>(key);
}

TEST(ThemeFonts, EveryCanvasOfOneThemeSharesOneSet) {
  TempDir dir("fenra-theme-fonts");
  Theme theme = fallback_theme();
  theme.font_families["body"] =
      FontFamily{"Body", {}, {{font_file(dir, "body.ttf"), 400, FontStyle::Normal}}};
  // Clears any theme left by earlier tests, so the sets compared below come from this theme alone.
  reset_active_theme_for_tests();
  set_active_theme(theme);
  const auto first = theme_fonts();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->fonts.size(), 1u);
  // A second call returns the same pointer, so all callers under one active theme share one set.
  EXPECT_EQ(theme_fonts(), first);
  // Another theme, even one with the same families, has its own.
  set_active_theme(theme);
  const auto next = theme_fonts();
  ASSERT_TRUE(next);
  EXPECT_NE(next, first);
  EXPECT_EQ(theme_fonts(), next);
  reset_active_theme_for_tests();
}

TEST(ThemeFonts, BuiltInThemeHasNoFontSet) {
  reset_active_theme_for_tests();
  set_active_theme(fallback_theme());
  // With only the built-in theme active, theme_fonts returns null rather than an empty set.
  EXPECT_EQ(theme_fonts(), nullptr);
  reset_active_theme_for_tests();
}

}  // namespace
}  // namespace fenra
