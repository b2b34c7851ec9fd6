// Rasterised icons kept between runs: a kept file gives back exactly the bitmap it was made
// from, and only for the same document at the same size.
#include "theme/icon_raster_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_env.h"

namespace fenra {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

IconBitmap bitmap(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(std::max(w, 1u)) * std::max(h, 1u) * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 7);
  return IconBitmap{std::make_shared<const std::vector<std::uint8_t>>(std::move(px)), w, h};
}

const std::string kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"/>)";

TEST(IconRasterStore, AKeptFileGivesBackOnlyWhatItWasMadeFrom) {
  const IconBitmap icon = bitmap(3, 2);
  const std::string file = encode_icon_raster(bytes_of(kSvg), 24, icon);
  const auto back = decode_icon_raster(file, bytes_of(kSvg), 24);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 3u);
  EXPECT_EQ(back->height, 2u);
  EXPECT_EQ(*back->pixels, *icon.pixels);

  // A zero-sized icon keeps its one pixel.
  const auto empty =
      decode_icon_raster(encode_icon_raster(bytes_of(kSvg), 24, bitmap(0, 0)), bytes_of(kSvg), 24);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->width, 0u);
  EXPECT_EQ(empty->pixels->size(), 4u);

  std::string edited = kSvg;
  edited[edited.size() - 3] = ' ';
  struct Case {
    const char* what;
    std::string bytes;
    std::string svg;
    std::uint32_t px;
  };
  const Case refused[] = {
      {"another document", file, edited, 24},
      {"another size", file, kSvg, 48},
      {"one byte short", file.substr(0, file.size() - 1), kSvg, 24},
      {"one byte over", file + "x", kSvg, 24},
      {"no header", file.substr(5), kSvg, 24},
      {"empty", "", kSvg, 24},
  };
  for (const auto& c : refused)
    EXPECT_FALSE(decode_icon_raster(c.bytes, bytes_of(c.svg), c.px)) << c.what;
}

TEST(IconRasterStore, FolderFollowsTheCacheHomeThenHome) {
  struct Case {
    std::string app_id;
    std::optional<std::string> cache_home, home;
    std::optional<std::string> dir;
  };
  const Case cases[] = {
      {"app", "/c", "/h", "/c/app/icons"},
      {"app", std::nullopt, "/h", "/h/.cache/app/icons"},
      {"app", "", "/h", "/h/.cache/app/icons"},
      {"app", "relative", "/h", "/h/.cache/app/icons"},
      {"app", std::nullopt, std::nullopt, std::nullopt},
      {"app", std::nullopt, "relative", std::nullopt},
      {"", "/c", "/h", std::nullopt},
      {"a/b", "/c", "/h", std::nullopt},
      {"..", "/c", "/h", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto dir = icon_raster_dir(c.app_id, c.cache_home, c.home);
    EXPECT_EQ(dir ? std::optional<std::string>(dir->string()) : std::nullopt, c.dir) << c.app_id;
  }
}

TEST(IconRasterStore, WrittenFilesAreReadBackAndNamedByDocumentAndSize) {
  talvio::test::TempDir tmp;
  const auto dir = tmp.path() / "cache" / "app" / "icons";
  const IconBitmap icon = bitmap(4, 4);
  EXPECT_FALSE(read_icon_raster(dir, bytes_of(kSvg), 24));
  write_icon_raster(dir, bytes_of(kSvg), 24, icon);
  const auto back = read_icon_raster(dir, bytes_of(kSvg), 24);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back->pixels, *icon.pixels);
  EXPECT_FALSE(read_icon_raster(dir, bytes_of(kSvg), 25));
  EXPECT_NE(icon_raster_name(bytes_of(kSvg), 24), icon_raster_name(bytes_of(kSvg), 25));
  // Only the finished file is left behind, in a folder of the user's own.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    ++files;
    EXPECT_EQ(e.path().filename().string(), icon_raster_name(bytes_of(kSvg), 24));
  }
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(std::filesystem::status(dir).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  // A damaged file is rasterised again rather than used.
  { std::ofstream(dir / icon_raster_name(bytes_of(kSvg), 24), std::ios::trunc) << "junk"; }
  EXPECT_FALSE(read_icon_raster(dir, bytes_of(kSvg), 24));
}

}  // namespace
}  // namespace fenra
