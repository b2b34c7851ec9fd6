/*
 * Checks how fonts are chosen: the embedded primary font, load_primary_font over a list of
 * candidate paths, and FallbackFonts, which maps a character to a slot of fallback font files and
 * reads them lazily. In load_primary_font the first candidate that exists decides: if it cannot be
 * read or parsed, the embedded font is used and later paths are not tried. TempDir gives each test
 * its own directory for missing, directory and junk paths. Several tests need particular font
 * files installed under /usr/share/fonts.
 */
#include "text/system_fonts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "font_builder.h"

namespace fenra {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "fenra-fonts-XXXXXX").string();
    // mkdtemp rewrites the X characters inside tmpl's own buffer and returns it, so the created
    // name is copied into path_ before tmpl goes out of scope.
    path_ = ::mkdtemp(tmpl.data());
  }
  // remove_all also deletes whatever the test put inside, such as the dir.ttf directory and the
  // junk file.
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

const char* kLiberation = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(EmbeddedFont, IsSoraRegularWithUnicodeMaps) {
  const auto bytes = embedded_primary_font();
  ASSERT_GE(bytes.size(), 4u);
  // The "OTTO" signature marks an OpenType font with CFF outlines.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 4), "OTTO");
  auto face = FaceTables::parse(bytes, 0);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->units_per_em(), 1000);
  EXPECT_EQ(face->glyph_count(), 513);
  EXPECT_TRUE(face->unicode_glyph(U'a').has_value());
  const std::vector<FaceTables::CmapEncoding> maps = {{0, 3, 4}, {3, 1, 4}};
  // The whole vector is compared, so both the count and the order of the encodings matter.
  EXPECT_EQ(face->cmap_encodings(), maps);
}

TEST(PrimaryFont, ChoosesTheFirstPresentCandidate) {
  TempDir tmp;
  const auto primary = load_primary_font({(tmp / "missing.ttf").string(), kLiberation, kDejaVu});
  const auto liberation_bytes = FontBytes::map_file(kLiberation);
  auto liberation = FaceTables::parse(liberation_bytes->view(), 0);
  EXPECT_EQ(primary.font->glyph_count(), *liberation->glyph_count());
  EXPECT_EQ(primary.face_index, 0u);
}

TEST(PrimaryFont, EmbeddedWhenNothingIsPresentOrTheFoundFileIsUnreadable) {
  TempDir tmp;
  const auto none = load_primary_font({(tmp / "a.ttf").string(), (tmp / "b.ttf").string()});
  // Comparing data pointers shows the shaping bytes are the embedded buffer itself.
  EXPECT_EQ(none.shaping_data().data(), embedded_primary_font().data());
  ASSERT_TRUE(none.font);
  EXPECT_TRUE(none.font->has_char(U'W'));
  // A directory has metadata but cannot be read as a file: later candidates are not tried.
  fs::create_directory(tmp / "dir.ttf");
  const auto unreadable = load_primary_font({(tmp / "dir.ttf").string(), kDejaVu});
  EXPECT_EQ(unreadable.shaping_data().data(), embedded_primary_font().data());
  // A file that reads but is no font the rasteriser takes: the embedded font, not the next.
  std::ofstream(tmp / "junk.ttf") << std::string(4096, 'x');
  const auto unparsable = load_primary_font({(tmp / "junk.ttf").string(), kDejaVu});
  EXPECT_EQ(unparsable.shaping_data().data(), embedded_primary_font().data());
  ASSERT_TRUE(unparsable.font);
  EXPECT_TRUE(unparsable.font->has_char(U'W'));
}

// slot indexes FALLBACK_FONT_PATHS, and face is the face index expected inside that file; Han,
// Kana and Hangul share slot 7, face 2.
struct ScriptCase {
  const char* script;
  char32_t c;
  int slot;  // -1: the primary font covers it
  std::uint32_t face;
};

TEST(FallbackFonts, ChoosesTheFontPerScript) {
  const ScriptCase cases[] = {
      {"Latin", U'é', -1, 0}, {"Cyrillic", U'Ж', 0, 0}, {"Devanagari", U'ह', 2, 0},
      {"Han", U'中', 7, 2},   {"Kana", U'カ', 7, 2},    {"Hangul", U'한', 7, 2},
      {"Arabic", U'ع', 4, 0}, {"Hebrew", U'ש', 5, 0},   {"Thai", U'ก', 6, 0},
  };
  const FontRef primary = primary_font();
  for (const auto& c : cases) {
    if (c.slot < 0) {
      EXPECT_TRUE(primary.font->has_char(c.c)) << c.script;
      continue;
    }
    EXPECT_FALSE(primary.font->has_char(c.c)) << c.script;
    auto f = fallback_font_for_char(c.c);
    ASSERT_TRUE(f) << c.script;
    EXPECT_EQ(f->face_index, c.face) << c.script;
    EXPECT_TRUE(f->font->has_char(c.c)) << c.script;
    // A fresh FallbackFonts per case, separate from the shared one behind fallback_font_for_char,
    // must agree on the slot.
    FallbackFonts slots(
        std::vector<FontPath>(FALLBACK_FONT_PATHS.begin(), FALLBACK_FONT_PATHS.end()));
    EXPECT_EQ(slots.slot_for_char(c.c), static_cast<std::size_t>(c.slot)) << c.script;
  }
}

TEST(FallbackFonts, UnmappedCharacterHasNoFont) {
  EXPECT_FALSE(fallback_font_for_char(U'\U0010FFFD'));
}

TEST(FallbackFonts, SameCharacterSharesOneLoadedFont) {
  auto a = fallback_font_for_char(U'Ж');
  auto b = fallback_font_for_char(U'Я');
  ASSERT_TRUE(a && b);
  // Ж and Я fall in the same slot, and equal pointers show that slot's font is loaded once and
  // then shared.
  EXPECT_EQ(a->font.get(), b->font.get());
}

TEST(FallbackFonts, LaterSlotsAreReadOnlyWhenNeeded) {
  TempDir tmp;
  FallbackFonts fonts({{(tmp / "missing.ttf").string(), 0},
                       {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0},
                       {kDejaVu, 0}});
  EXPECT_TRUE(fonts.font_for_char(U'Ж'));
  // Slot 0 is missing and slot 1 already covers Ж, so the search stops there and slot 2's file is
  // never read.
  EXPECT_TRUE(fonts.bytes_loaded(1));
  EXPECT_FALSE(fonts.bytes_loaded(2));
}

TEST(FallbackFonts, MatchingSlotWithoutARasteriserFontAnswersNone) {
  TempDir tmp;
  // Table directory and character map only: our reader accepts it, the rasteriser does not.
  const auto bytes = test::build_font({{3, 1, test::cmap_format4(0x0416, 3)}});
  {
    std::ofstream out(tmp / "maponly.ttf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  FallbackFonts fonts({{(tmp / "maponly.ttf").string(), 0}, {kDejaVu, 0}});
  EXPECT_EQ(fonts.slot_for_char(U'Ж'), 0u);
  // The matching slot decides: with no rasteriser font there the answer is none, and kDejaVu in
  // slot 1 is not tried.
  EXPECT_FALSE(fonts.font_for_char(U'Ж'));
}

}  // namespace
}  // namespace fenra
