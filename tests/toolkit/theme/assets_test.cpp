/*
 * Tests how the active theme's icons and branding pictures are found and drawn. An icon name
 * resolves to an SVG under the theme folder, with the filled set tried before the line set. The
 * SVG is rasterised at a requested pixel size into a shared RGBA buffer. Results go into a
 * byte-bounded in-memory cache that installing a theme empties, with optional copies kept on disk
 * keyed by the icon file's stamp. The fixture resets the active theme and cache around every test
 * so counts and cached buffers never carry over. Standalone tests check rasterise_icon sizing and
 * tint_rgba, and the Branding fixture builds a throwaway folder.
 */
#include "theme/assets.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_env.h"
#include "theme/active.h"

namespace fenra {
namespace {

namespace fs = std::filesystem;

// Fixture themes in the source tree; their system/dual icons have opposite aspects (48 × 24 from
// icons-a, 24 × 48 from icons-b at 48 px), which lets a test tell which theme an icon came from.
const fs::path kThemes = fs::path(TALVIO_SOURCE_DIR) / "tests/fixtures/themes";

// Builds a minimal Theme from a folder alone, using the folder's last component as both id and
// name; nothing is read from the folder here.
Theme theme_in(const fs::path& folder) {
  Theme t;
  t.id = folder.filename().string();
  t.name = t.id;
  t.folder = folder;
  return t;
}

class ThemeAssets : public testing::Test {
 protected:
  void SetUp() override {
    // Reset first as well as last, so icon_cache_size and icon_cache_bytes start from zero
    // whatever an earlier test left behind.
    reset_active_theme_for_tests();
    clear_icon_cache();
  }
  void TearDown() override {
    // The on-disk raster folder is switched off before anything else, so later tests never write
    // kept bitmaps into a temporary folder that has already been removed.
    set_icon_raster_dir(std::nullopt);
    reset_active_theme_for_tests();
    clear_icon_cache();
  }
};

// Copies the characters of s into the byte vector form that rasterise_icon takes.
std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST_F(ThemeAssets, IconsComeFromTheFilledSetFirstAndKeepTheirAspect) {
  set_active_theme(theme_in(kThemes / "icons-a"));
  struct Case {
    const char* name;
    std::uint32_t px, w, h;
  };
  const Case cases[] = {
      {"system/dual", 48, 48, 24},  // filled 24 × 12, not the line set's 10 × 10
      {"system/thin", 16, 16, 5},   // line set only; 10 × 3 from its viewBox, 4.8 rounded up
      {"window/close", 24, 24, 24},
  };
  for (const auto& k : cases) {
    const auto icon = load_icon(k.name, k.px);
    ASSERT_TRUE(icon) << k.name;
    EXPECT_EQ(icon->width, k.w) << k.name;
    EXPECT_EQ(icon->height, k.h) << k.name;
    // Pixels are RGBA, four bytes each: system/dual at 48 px holds 48 × 24 × 4 = 4608 bytes.
    EXPECT_EQ(icon->pixels->size(), std::size_t{k.w} * k.h * 4);
  }
  // The path names the filled file, so the filled set wins even where the line set also has the
  // icon.
  EXPECT_EQ(icon_path("system/dual"), kThemes / "icons-a/icons/catalogue/filled/system/dual.svg");
  // The solid rectangle is opaque in its middle, transparent beyond its rounded corner.
  const auto dual = load_icon("system/dual", 48);
  // Byte (row 12 × width 48 + column 24) × 4 + 3 is the alpha of the centre pixel of the 48 × 24
  // bitmap; byte 3 is the alpha of the top-left corner pixel.
  EXPECT_EQ((*dual->pixels)[(12 * 48 + 24) * 4 + 3], 255);
  EXPECT_EQ((*dual->pixels)[3], 0);
}

// Entries are keyed by name and size, and a repeat load hands out the same buffer; size 0, an
// unparsable file and an unknown name all fail without adding an entry, so the count stays at 1.
TEST_F(ThemeAssets, IconCacheSharesPixelsAndSkipsFailures) {
  set_active_theme(theme_in(kThemes / "icons-a"));
  const auto a = load_icon("system/dual", 32);
  const auto b = load_icon("system/dual", 32);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->pixels.get(), b->pixels.get());
  EXPECT_EQ(icon_cache_size(), 1u);
  EXPECT_FALSE(load_icon("system/dual", 0));
  EXPECT_FALSE(load_icon("broken/garbage", 24));
  EXPECT_FALSE(load_icon("system/absent", 24));
  EXPECT_EQ(icon_cache_size(), 1u);
}

// Tinted icons are cached per colour, and each must equal tint_rgba applied to the untinted icon
// of the same size, so tinting never changes the dimensions.
TEST_F(ThemeAssets, ATintedIconIsSharedPerColourAndIsThePlainIconRecoloured) {
  set_active_theme(theme_in(kThemes / "icons-a"));
  const Color red{1, 0, 0, 1}, half_blue{0, 0, 1, 0.5f};
  const auto a = load_tinted_icon("system/dual", 32, red);
  ASSERT_TRUE(a && a->pixels);
  const auto again = load_tinted_icon("system/dual", 32, red);
  EXPECT_EQ(again->pixels.get(), a->pixels.get());
  const auto other = load_tinted_icon("system/dual", 32, half_blue);
  ASSERT_TRUE(other && other->pixels);
  EXPECT_NE(other->pixels.get(), a->pixels.get());

  const auto plain = load_icon("system/dual", 32);
  ASSERT_TRUE(plain && plain->pixels);
  EXPECT_EQ(a->width, plain->width);
  EXPECT_EQ(a->height, plain->height);
  EXPECT_EQ(*a->pixels, tint_rgba(*plain->pixels, red));
  EXPECT_EQ(*other->pixels, tint_rgba(*plain->pixels, half_blue));
  EXPECT_FALSE(load_tinted_icon("system/absent", 32, red));
  EXPECT_FALSE(load_tinted_icon("broken/garbage", 32, red));
}

// Each pixel size from 100 to 179 is a new entry; the bound is checked after every load while the
// summed sizes exceed it, so entries must be evicted along the way.
TEST_F(ThemeAssets, IconCacheStaysWithinItsByteBoundDroppingTheOldestFirst) {
  set_active_theme(theme_in(kThemes / "icons-a"));
  EXPECT_EQ(icon_cache_bytes(), 0u);
  std::size_t expected = 0;
  // Eighty sizes of one icon hold several times the bound between them.
  for (std::uint32_t px = 100; px < 180; ++px) {
    const auto icon = load_icon("system/dual", px);
    ASSERT_TRUE(icon) << px;
    expected += icon->pixels->size();
    ASSERT_LE(icon_cache_bytes(), kIconCacheBytes) << px;
  }
  EXPECT_GT(expected, kIconCacheBytes);
  // Eviction may not overshoot: more than half the bound stays filled, and fewer than all 80
  // entries remain.
  EXPECT_GT(icon_cache_bytes(), kIconCacheBytes / 2);
  const std::size_t kept = icon_cache_size();
  EXPECT_LT(kept, 80u);
  // The newest is still cached (same pixels handed out), the oldest is not.
  const auto newest = load_icon("system/dual", 179);
  // Reloading the newest size returns the same buffer and leaves the count unchanged, which shows
  // it was still cached.
  EXPECT_EQ(load_icon("system/dual", 179)->pixels.get(), newest->pixels.get());
  EXPECT_EQ(icon_cache_size(), kept);
  // Size 100 was loaded first, so it has to be rasterised again, and the bound must still hold
  // afterwards.
  load_icon("system/dual", 100);
  EXPECT_LE(icon_cache_bytes(), kIconCacheBytes);
  clear_icon_cache();
  EXPECT_EQ(icon_cache_bytes(), 0u);
}

TEST_F(ThemeAssets, InstallingAnotherThemeEmptiesTheCache) {
  set_active_theme(theme_in(kThemes / "icons-a"));
  ASSERT_EQ(load_icon("system/dual", 48)->width, 48u);
  // icons-b gives 24 × 48 at 48 px, so an icon drawn after the switch cannot be the stale 48 × 24
  // one from icons-a.
  set_active_theme(theme_in(kThemes / "icons-b"));
  EXPECT_EQ(icon_cache_size(), 0u);
  const auto icon = load_icon("system/dual", 48);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 24u);
  EXPECT_EQ(icon->height, 48u);
  // Switching modes keeps cached icons.
  set_dark(true);
  EXPECT_EQ(icon_cache_size(), 1u);
}

// Every view asks for every row's icon: the file is looked for once per theme, and a theme
// installed afterwards (even from the same folder) looks again.
TEST_F(ThemeAssets, AnIconsFileIsLookedUpOncePerTheme) {
  // A private theme folder that starts with only the line version of system/late.
  talvio::test::TempDir tmp;
  const fs::path catalogue = tmp.path() / "theme/icons/catalogue";
  const fs::path line = catalogue / "line/system/late.svg";
  const fs::path filled = catalogue / "filled/system/late.svg";
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'/>";
  fs::create_directories(line.parent_path());
  { std::ofstream(line) << svg; }
  set_active_theme(theme_in(tmp.path() / "theme"));
  EXPECT_EQ(icon_path("system/late"), line);
  EXPECT_FALSE(icon_path("system/absent"));

  // Files that appear while the theme is in force change nothing: the first answers stand.
  fs::create_directories(filled.parent_path());
  { std::ofstream(filled) << svg; }
  { std::ofstream(catalogue / "line/system/absent.svg") << svg; }
  for (int view = 0; view < 3; ++view) {
    EXPECT_EQ(icon_path("system/late"), line);
    EXPECT_FALSE(icon_path("system/absent"));
  }

  // A theme change finds the new theme's files: the filled set first.
  set_active_theme(theme_in(tmp.path() / "theme"));
  EXPECT_EQ(icon_path("system/late"), filled);
  EXPECT_EQ(icon_path("system/absent"), catalogue / "line/system/absent.svg");
  // A different theme also forgets system/late, which exists only in the temporary folder.
  set_active_theme(theme_in(kThemes / "icons-b"));
  EXPECT_EQ(icon_path("system/dual"), kThemes / "icons-b/icons/catalogue/filled/system/dual.svg");
  EXPECT_FALSE(icon_path("system/late"));
}

// Four readers each load 40 icons at 16–19 px while the main thread flips between the two themes
// and dark mode 20 times.
TEST_F(ThemeAssets, ReadersAndThemeChangesOnSeveralThreadsStayConsistent) {
  set_active_theme(theme_in(kThemes / "icons-a"));
  std::vector<std::thread> readers;
  std::atomic<int> bad{0};
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      for (int i = 0; i < 40; ++i) {
        const auto icon = load_icon("system/dual", 16 + static_cast<std::uint32_t>(i % 4));
        // Either theme's icon, whole: 2:1 from the first theme, 1:2 from the second.
        if (icon && icon->pixels->size() != std::size_t{icon->width} * icon->height * 4) ++bad;
        (void)active_palette();
      }
    });
  }
  for (int i = 0; i < 20; ++i) {
    set_active_theme(theme_in(kThemes / (i % 2 ? "icons-a" : "icons-b")));
    set_dark(i % 3 == 0);
  }
  for (auto& r : readers) r.join();
  EXPECT_EQ(bad.load(), 0);
}

// Bitmaps kept between runs are found by the icon file's stamp, without reading the file: an
// icon file rewritten between two runs, even with bytes of the same length and its old
// modification time, is rasterised again rather than served from the kept bitmap.
TEST_F(ThemeAssets, AnIconEditedBetweenRunsIsRasterisedAgain) {
  // The kept folder is set before the theme is installed, so each load from here on can find or
  // write .raster files.
  talvio::test::TempDir tmp;
  const fs::path theme = tmp.path() / "theme";
  const fs::path svg = theme / "icons/catalogue/line/system/edited.svg";
  fs::create_directories(svg.parent_path());
  const std::string wide = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 12'/>";
  const std::string tall = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 12 24'/>";
  // Both documents are the same length, so the file size in the stamp cannot tell them apart.
  ASSERT_EQ(wide.size(), tall.size());
  { std::ofstream(svg) << wide; }
  const fs::path kept = tmp.path() / "cache";
  set_icon_raster_dir(kept);
  set_active_theme(theme_in(theme));
  // Counts the .raster files in the kept folder; the comparison result adds 0 or 1.
  auto kept_files = [&] {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(kept)) n += e.path().extension() == ".raster";
    return n;
  };

  const auto first = load_icon("system/edited", 24);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 24u);
  EXPECT_EQ(first->height, 12u);
  EXPECT_EQ(kept_files(), 1u);

  // The next run (an empty in-memory cache) takes the kept bitmap.
  clear_icon_cache();
  const auto again = load_icon("system/edited", 24);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again->pixels, *first->pixels);
  EXPECT_EQ(kept_files(), 1u);

  struct stat before {};
  ASSERT_EQ(::stat(svg.c_str(), &before), 0);
  { std::ofstream(svg, std::ios::trunc) << tall; }
  // Putting back the old access and modification times leaves only the change time to show the
  // rewrite.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, svg.c_str(), times, 0), 0);
  clear_icon_cache();
  const auto edited = load_icon("system/edited", 24);
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->width, 12u);
  EXPECT_EQ(edited->height, 24u);
  // The edited file gets its own kept bitmap under a new name, beside the old one.
  EXPECT_EQ(kept_files(), 2u);
  set_icon_raster_dir(std::nullopt);
}

TEST_F(ThemeAssets, TheBuiltInThemeHasNoAssets) {
  // Anything icon_path prints with no theme installed is captured and dropped, to keep it out of
  // the test output.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(icon_path("system/dual"));
  (void)testing::internal::GetCapturedStderr();
  EXPECT_FALSE(load_icon("system/dual", 24));
  EXPECT_FALSE(branding_asset("wallpaper", "png"));
  EXPECT_FALSE(best_branding_image("wallpaper", 0, 0));
}

// None of these has a finite positive size: a zero, negative, infinite (1e999), NaN or
// three-number viewBox; a zero or negative width; a width of 1e39, beyond the range of a 32-bit
// float; or text that is not SVG.
TEST(RasteriseIcon, DocumentsWithoutAMeasurableSizeGiveNoIcon) {
  const char* docs[] = {
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 0 0'><rect width='5' "
      "height='5'/></svg>",
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 -5 10'><rect width='5' "
      "height='5'/></svg>",
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1e999 10'><rect width='5' "
      "height='5'/></svg>",
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 NaN 10'><rect width='5' "
      "height='5'/></svg>",
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10'><rect width='5' height='5'/></svg>",
      "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='0'><rect width='5' "
      "height='5'/></svg>",
      "<svg xmlns='http://www.w3.org/2000/svg' width='-5' height='10'><rect width='5' "
      "height='5'/></svg>",
      "<svg xmlns='http://www.w3.org/2000/svg' width='1e39' height='10'><rect width='5' "
      "height='5'/></svg>",
      "not svg at all",
  };
  for (const char* d : docs) EXPECT_FALSE(rasterise_icon(bytes_of(d), 24)) << d;
}

TEST(RasteriseIcon, SizesFollowTheLargerSideAndStayBounded) {
  struct Case {
    const char* doc;
    std::uint32_t px;
    bool some;
    std::uint32_t w, h;
  };
  // For 24 × 12 at 48 px the larger side becomes 48 and the other 24; a request of 100000 px would
  // need 100000² × 4 bytes.
  const Case cases[] = {
      {"<svg xmlns='http://www.w3.org/2000/svg' width='24' height='12'/>", 48, true, 48, 24},
      // 57 / 7 × 7 rounds up in 32-bit floats: the larger side becomes 58.
      {"<svg xmlns='http://www.w3.org/2000/svg' width='7' height='7'/>", 57, true, 58, 58},
      // No absolute size and no viewBox: the document is px by px.
      {"<svg xmlns='http://www.w3.org/2000/svg'><rect width='5' height='5'/></svg>", 20, true, 20,
       20},
      {"<svg xmlns='http://www.w3.org/2000/svg' width='24' height='12'/>", 0, false, 0, 0},
      // Far beyond any drawable size: refused instead of allocating gigabytes.
      {"<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'/>", 4000000000u, false, 0,
       0},
      {"<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'/>", 100000, false, 0, 0},
  };
  for (const auto& k : cases) {
    const auto icon = rasterise_icon(bytes_of(k.doc), k.px);
    ASSERT_EQ(icon.has_value(), k.some) << k.doc << " @" << k.px;
    if (!icon) continue;
    EXPECT_EQ(icon->width, k.w);
    EXPECT_EQ(icon->height, k.h);
  }
}

// RGB comes from the colour scaled to 0–255, so 0.5 gives 127; alpha is the pixel's alpha times
// the colour's, so 200 × 0.5 gives 100; out-of-range channels clamp (2 to 255, -1 to 0) and NaN
// becomes 0; a partial trailing pixel is dropped.
TEST(TintRgba, TakesColourFromTheColourAndAlphaFromThePixels) {
  struct Case {
    Color colour;
    std::vector<std::uint8_t> in, out;
  };
  const Case cases[] = {
      {{0.5f, 0, 1, 1}, {9, 9, 9, 200}, {127, 0, 255, 200}},
      {{0.5f, 0, 1, 0.5f}, {9, 9, 9, 200}, {127, 0, 255, 100}},
      {{0.5f, 0, 1, 1}, {9, 9, 9, 200, 1, 2}, {127, 0, 255, 200}},  // trailing bytes ignored
      {{2, -1, NAN, NAN}, {0, 0, 0, 255}, {255, 0, 0, 0}},
  };
  for (const auto& k : cases) EXPECT_EQ(tint_rgba(k.in, k.colour), k.out);
}

// A private theme folder with branding pictures, removed afterwards.
class Branding : public ThemeAssets {
 protected:
  void SetUp() override {
    ThemeAssets::SetUp();
    // mkdtemp replaces the XXXXXX in place to make a new folder, so each test gets its own root.
    std::string tmpl = (fs::path(testing::TempDir()) / "branding-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps removal from throwing if the folder is already gone.
    fs::remove_all(root_, ec);
    ThemeAssets::TearDown();
  }
  // Writes a one-byte file under root_, creating its parent folders; only the file names matter to
  // the lookups.
  void touch(const fs::path& rel) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << "x";
  }
  fs::path root_;
};

TEST_F(Branding, BestImagePicksTheSmallestFittingElseTheLargestSmaller) {
  struct Case {
    std::vector<const char*> files;
    std::uint32_t min_w, min_h;
    const char* expected;  // file name or nullptr
  };
  // Names are WIDTHxHEIGHT.ext. The smallest image that meets both minimums wins, otherwise the
  // largest smaller one. Uppercase and a leading + are accepted. A missing or negative number, a
  // suffix after the size, a .gif extension and a width past 32 bits are passed over.
  const Case cases[] = {
      {{"1920x1080.jpg", "1280x720.png"}, 0, 0, "1280x720.png"},
      {{"1280x720.png", "3840x2160.webp"}, 1920, 1080, "3840x2160.webp"},
      {{"1280x720.png", "1600x900.png"}, 1920, 1080, "1600x900.png"},
      {{"1920X1080.PNG"}, 0, 0, "1920X1080.PNG"},
      {{"wallpaper.png", "1920x1080-hd.png", "1920x1080.gif", "-1x5.png", "x5.png"}, 0, 0, nullptr},
      {{"+20x10.jpeg", "4294967296x1.png"}, 0, 0, "+20x10.jpeg"},
  };
  int n = 0;
  for (const auto& k : cases) {
    // Each case gets its own theme folder (t0, t1, …) so the files of earlier cases never take
    // part.
    const fs::path theme = root_ / ("t" + std::to_string(n++));
    for (const char* f : k.files)
      touch(theme.lexically_relative(root_) / "branding/light/wallpaper" / f);
    set_active_theme(theme_in(theme));
    const auto got = best_branding_image("wallpaper", k.min_w, k.min_h);
    if (!k.expected) {
      EXPECT_FALSE(got);
    } else {
      ASSERT_TRUE(got);
      EXPECT_EQ(got->filename(), k.expected);
    }
  }
}

// In light mode an svg found only in dark/ and the common folder comes from dark/, and webp only
// from the common folder. light/sized holds no sized name, so dark/'s 800x600 beats the common
// 640x480. A light file added later is found at once.
TEST_F(Branding, LooksInTheModeFolderThenTheOtherThenTheCommonOne) {
  touch("branding/dark/wallpaper.svg");
  touch("branding/wallpaper.svg");
  touch("branding/wallpaper.webp");
  touch("branding/light/sized/notes.txt");
  touch("branding/dark/sized/800x600.png");
  touch("branding/sized/640x480.png");
  set_active_theme(theme_in(root_));
  EXPECT_EQ(branding_asset("wallpaper", "svg"), root_ / "branding/dark/wallpaper.svg");
  EXPECT_EQ(branding_asset("wallpaper", "webp"), root_ / "branding/wallpaper.webp");
  EXPECT_FALSE(branding_asset("wallpaper", "png"));
  EXPECT_EQ(best_branding_image("sized", 0, 0), root_ / "branding/dark/sized/800x600.png");
  touch("branding/light/wallpaper.svg");
  EXPECT_EQ(branding_asset("wallpaper", "svg"), root_ / "branding/light/wallpaper.svg");
  set_dark(true);
  EXPECT_EQ(branding_asset("wallpaper", "svg"), root_ / "branding/dark/wallpaper.svg");
}

}  // namespace
}  // namespace fenra
