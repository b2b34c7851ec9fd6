// Rasterised icons kept between runs: a kept file gives back exactly the bitmap it was made
// from, and only for the same state of the same icon file at the same size.
#include "theme/icon_raster_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "support/temp_env.h"

namespace fenra {
namespace {

// Fills w × h × 4 bytes with the pattern i × 7 mod 256 so misplaced bytes show. A zero width or
// height still gets one pixel's four bytes, which the zero-sized case relies on.
IconBitmap bitmap(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(std::max(w, 1u)) * std::max(h, 1u) * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 7);
  return IconBitmap{std::make_shared<const std::vector<std::uint8_t>>(std::move(px)), w, h};
}

// A fixed stamp; each refused case below changes just one of its fields by one, to show that field
// takes part in the match.
const IconFileStamp kStamp{"/themes/default/icons/catalogue/line/system/wifi.svg",
                           61,
                           1700000000123456789,
                           1700000000223456789,
                           4242,
                           2049};

TEST(IconRasterStore, AKeptFileGivesBackOnlyWhatItWasMadeFrom) {
  const IconBitmap icon = bitmap(3, 2);
  const std::string file = encode_icon_raster(kStamp, 24, icon);
  const auto back = decode_icon_raster(file, kStamp, 24);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 3u);
  EXPECT_EQ(back->height, 2u);
  EXPECT_EQ(*back->pixels, *icon.pixels);

  // A zero-sized icon keeps its one pixel.
  const auto empty = decode_icon_raster(encode_icon_raster(kStamp, 24, bitmap(0, 0)), kStamp, 24);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->width, 0u);
  EXPECT_EQ(empty->pixels->size(), 4u);

  // Returns a copy of kStamp with one edit applied.
  auto changed = [](auto edit) {
    IconFileStamp s = kStamp;
    edit(s);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    IconFileStamp stamp;
    std::uint32_t px;
  };
  // A different stamp field or pixel size, a length off by one in either direction, a missing
  // header and empty input are all refused, so a kept file is used only on an exact match.
  const Case refused[] = {
      {"another file", file, changed([](auto& s) { s.path.back() = 'z'; }), 24},
      {"another length", file, changed([](auto& s) { s.size += 1; }), 24},
      {"modified", file, changed([](auto& s) { s.modified_ns += 1; }), 24},
      {"changed", file, changed([](auto& s) { s.changed_ns += 1; }), 24},
      {"replaced", file, changed([](auto& s) { s.inode += 1; }), 24},
      {"another file system", file, changed([](auto& s) { s.device += 1; }), 24},
      {"another size", file, kStamp, 48},
      {"one byte short", file.substr(0, file.size() - 1), kStamp, 24},
      {"one byte over", file + "x", kStamp, 24},
      {"no header", file.substr(5), kStamp, 24},
      {"empty", "", kStamp, 24},
  };
  // Each refused case must give no bitmap; its label is printed on failure.
  for (const auto& c : refused) EXPECT_FALSE(decode_icon_raster(c.bytes, c.stamp, c.px)) << c.what;
}

TEST(IconRasterStore, AStampTellsEveryWriteOfTheFile) {
  talvio::test::TempDir tmp;
  const auto file = tmp.path() / "icon.svg";
  // A missing path and a folder both give no stamp.
  EXPECT_FALSE(icon_file_stamp(file));
  EXPECT_FALSE(icon_file_stamp(tmp.path()));  // a folder is not an icon file
  { std::ofstream(file) << "<svg/>"; }
  const auto first = icon_file_stamp(file);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->path, file.string());
  EXPECT_EQ(first->size, 6u);
  // Stamping an unchanged file twice gives equal stamps.
  EXPECT_EQ(icon_file_stamp(file), first);
  // Rewritten with bytes of the same length and its modification time put back: the change
  // time still tells the new content from the old.
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  { std::ofstream(file, std::ios::trunc) << "<SVG/>"; }
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  const auto second = icon_file_stamp(file);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->modified_ns, first->modified_ns);
  // The stamps differ even though size and modification time match.
  EXPECT_NE(second, first);
}

TEST(IconRasterStore, FolderFollowsTheCacheHomeThenHome) {
  struct Case {
    std::string app_id;
    std::optional<std::string> cache_home, home;
    std::optional<std::string> dir;
  };
  // An absolute cache home gives cache_home/app/icons. An unset, empty or relative one falls back
  // to home/.cache/app/icons. With no usable home there is no folder, nor with an app id that is
  // empty, contains a slash or is "..".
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

TEST(IconRasterStore, WrittenFilesAreReadBackAndNamedByFileAndSize) {
  talvio::test::TempDir tmp;
  const auto dir = tmp.path() / "cache" / "app" / "icons";
  const IconBitmap icon = bitmap(4, 4);
  // Before anything is written the read misses, rather than failing in some other way on the
  // folder that does not exist yet.
  EXPECT_FALSE(read_icon_raster(dir, kStamp, 24));
  write_icon_raster(dir, kStamp, 24, icon);
  const auto back = read_icon_raster(dir, kStamp, 24);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back->pixels, *icon.pixels);
  // Another pixel size or a later change time misses, and each gives a different file name, so
  // both bitmaps could be kept side by side.
  EXPECT_FALSE(read_icon_raster(dir, kStamp, 25));
  EXPECT_NE(icon_raster_name(kStamp, 24), icon_raster_name(kStamp, 25));
  IconFileStamp later = kStamp;
  later.changed_ns += 1;
  EXPECT_FALSE(read_icon_raster(dir, later, 24));
  EXPECT_NE(icon_raster_name(kStamp, 24), icon_raster_name(later, 24));
  // Only the finished file is left behind, in a folder of the user's own.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    ++files;
    // Exactly one file is left, named for the stamp and size, with no temporary file beside it.
    EXPECT_EQ(e.path().filename().string(), icon_raster_name(kStamp, 24));
  }
  EXPECT_EQ(files, 1u);
  // The folder is created with owner-only permissions, read, write and search for the owner alone.
  EXPECT_EQ(std::filesystem::status(dir).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  // A damaged file is rasterised again rather than used.
  { std::ofstream(dir / icon_raster_name(kStamp, 24), std::ios::trunc) << "junk"; }
  // Junk under the right name is refused rather than decoded.
  EXPECT_FALSE(read_icon_raster(dir, kStamp, 24));
}

}  // namespace
}  // namespace fenra
