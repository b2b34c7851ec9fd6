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

  testing::internal::CaptureStderr();
  const FontSet set = load_theme_fonts(families);
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_NE(err.find("[fenra] skipping font " + missing + " (weight 400, Normal): "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[fenra] skipping font " + junk + " (weight 400, Normal): parse error: "),
            std::string::npos)
      << err;
  ASSERT_EQ(set.fonts.size(), 1u);
  ASSERT_TRUE(set.fonts.contains({"body", 700, FontStyle::Italic}));
  // The later source of the same weight and style replaced the earlier one.
  const auto& filed = set.fonts.at({"body", 700, FontStyle::Italic});
  ASSERT_TRUE(filed && filed->bytes());
  EXPECT_EQ(filed->bytes()->size(), std::filesystem::file_size(later));
  EXPECT_NE(filed->bytes()->size(), embedded_primary_font().size());
  // A family without loadable fonts still leads on to its fallbacks.
  EXPECT_EQ(set.fallbacks.at("broken"), std::vector<std::string>{"body"});
  EXPECT_FALSE(set.fallbacks.contains("body"));
  const auto found = find_font(set, "broken", 400, FontStyle::Normal);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, set.fonts.at({"body", 700, FontStyle::Italic}));
}

TEST(ThemeFonts, BuiltInThemeHasNoFontSet) {
  reset_active_theme_for_tests();
  set_active_theme(fallback_theme());
  EXPECT_FALSE(theme_fonts().has_value());
  reset_active_theme_for_tests();
}

}  // namespace
}  // namespace fenra
