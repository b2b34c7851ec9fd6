// Files that come from outside the program: a FIFO where a regular file belongs is skipped
// with a log line and never opened in a way that blocks, a theme whose references would
// multiply its size is refused, running out of memory on a theme is a theme error, a theme
// font cut short under us is harmless, a theme's fonts together take a bounded amount of memory
// and one that cannot be held costs only itself, and an empty FENRA_THEMES_DIR names no folder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fenra/theme.h"
#include "session/session_store.h"
#include "support/process.h"
#include "support/temp_env.h"
#include "text/system_fonts.h"
#include "theme/fonts.h"
#include "theme/schema/mod.h"
#include "theme/search.h"
#include "util/sanitizer.h"

namespace fenra {
namespace {

namespace fs = std::filesystem;
using talvio::test::ScopedEnv;
using talvio::test::TempDir;

const fs::path kDefaultTheme = fs::path(TALVIO_SOURCE_DIR) / "themes/default/theme.json";

void make_fifo(const fs::path& path) {
  fs::create_directories(path.parent_path());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

TEST(OutsideFiles, FifoThemeFileIsSkippedWithALogLineAndTheNextFolderUsed) {
  TempDir first("fifo-theme"), second("real-theme");
  make_fifo(first.path() / "default/theme.json");
  fs::create_directories(second.path() / "fenra/themes/default");
  fs::copy_file(kDefaultTheme, second.path() / "fenra/themes/default/theme.json");
  ScopedEnv themes("FENRA_THEMES_DIR", first.path().string());
  ScopedEnv data("XDG_DATA_HOME", second.path().string());

  testing::internal::CaptureStderr();
  const auto theme = load_theme("default");
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(theme.ok()) << theme.error().display();
  EXPECT_EQ(theme->folder, second.path() / "fenra/themes/default");
  EXPECT_NE(err.find("[fenra theme] skipping theme file " +
                     (first.path() / "default/theme.json").string() + ": not a regular file"),
            std::string::npos)
      << err;
}

TEST(OutsideFiles, FifoThemeFileReadDirectlyIsAReadingError) {
  TempDir dir("fifo-theme-direct");
  make_fifo(dir.path() / "t/theme.json");
  const auto r = build_theme(dir.path() / "t");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(),
            "reading " + (dir.path() / "t/theme.json").string() + ": not a regular file");
}

TEST(OutsideFiles, FifoFontIsSkippedWithALogLine) {
  TempDir dir("fifo-font");
  const auto fifo = dir.path() / "font.ttf";
  make_fifo(fifo);
  std::unordered_map<std::string, FontFamily> families;
  families["body"] = FontFamily{"Body", {}, {{fifo, 400, FontStyle::Normal}}};
  testing::internal::CaptureStderr();
  const FontSet set = load_theme_fonts(families);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(set.fonts.empty());
  EXPECT_NE(err.find("[fenra] skipping font " + fifo.string() +
                     " (weight 400, Normal): not a regular file"),
            std::string::npos)
      << err;
}

TEST(OutsideFiles, FifoSessionFilesAreSkippedWithALogLine) {
  TempDir dir("fifo-session");
  auto store = SessionStore::open_with("fifo-test", dir.path().string(), std::nullopt);
  ASSERT_TRUE(store);
  make_fifo(store->dir / "session.json");
  make_fifo(store->dir / "state.bin");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(read_session_file(store->dir).has_value());
  EXPECT_FALSE(read_state(*store).has_value());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("skipping " + (store->dir / "session.json").string() + ": not a regular file"),
            std::string::npos)
      << err;
  // A FIFO left under the temporary name never stalls the next write either.
  make_fifo(store->dir / "x.tmp");
  EXPECT_TRUE(write_atomically(store->dir / "x", {'o', 'k'}).ok());
  EXPECT_EQ(talvio::test::read_file(store->dir / "x"), "ok");
}

TEST(OutsideFiles, EmptyThemesFolderVariableIsIgnored) {
  ScopedEnv themes("FENRA_THEMES_DIR", std::string());
  ScopedEnv data("XDG_DATA_HOME", std::string("/x"));
  EXPECT_EQ(theme_search_path(),
            (std::vector<fs::path>{"/x/fenra/themes", "/usr/share/fenra/themes"}));
}

// About 120 KB of JSON: one gradient of 1700 stops, named 12000 times. Expanded, that would be
// tens of millions of values.
std::string quadratic_theme() {
  std::string stops;
  for (int i = 0; i < 1700; ++i) {
    if (i) stops += ',';
    stops += R"({"color":"#102030","position":0.5})";
  }
  std::string refs;
  for (int i = 0; i < 12000; ++i) {
    if (i) refs += ',';
    refs += R"("@g")";
  }
  return R"({"gradients":{"g":{"type":"linear","angle":90,"stops":[)" + stops +
         R"(]}},"filler":[)" + refs + "]}";
}

// Lets this process's address space grow by `room` bytes at most. Without a cap (the address
// sanitizer reserves more than any cap) nothing changes.
void cap_address_space(std::size_t room) {
  if (kAddressSanitizer) return;
  std::size_t used = 0;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) used = std::stoull(line.substr(7)) * 1024;
  rlimit limit{used + room, used + room};
  ::setrlimit(RLIMIT_AS, &limit);
}

// Runs `body` in a child whose address space may grow by `room` bytes at most; its exit
// status (128 + the signal when it died of one).
template <class Body>
int in_capped_child(std::size_t room, Body body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    cap_address_space(room);
    try {
      ::_exit(body());
    } catch (...) {
      ::_exit(2);
    }
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(OutsideFiles, ThemeNamingOneLongTextManyTimesIsRefusedByTheBytesItWouldCopy) {
  // About 1 MB of JSON: one gradient holding a 1 MB text, named 300 times. Few values, but
  // copied, 300 MB.
  std::string refs;
  for (int i = 0; i < 300; ++i) refs += std::string(i ? "," : "") + "\"@g\"";
  const std::string text = R"({"gradients":{"g":{"type":"linear","pad":")" +
                           std::string(1 << 20, 'x') + R"("}},"filler":[)" + refs + "]}";
  const std::string expected =
      "parsing /t: references to gradients and inset stacks expand to more than 8388608 bytes";
  const int status = in_capped_child(96u << 20, [&] {
    const auto r = build_theme_from_text("/t", text);
    return !r.ok() && r.error().display() == expected ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "1: another result, 2: ran out of memory";
}

TEST(OutsideFiles, RunningOutOfMemoryWhileBuildingAThemeIsAThemeError) {
  if (kAddressSanitizer) GTEST_SKIP() << "no address-space cap under the address sanitizer";
  // A 3 MB text with 2 MB of room, built in a fresh process: a forked child would inherit
  // whatever free memory earlier tests left in this one's heap, and build the theme in it.
  const auto r = talvio::test::run_process(FENRA_THEME_MEMORY_PROBE, {}, {});
  EXPECT_EQ(r.exit_code, std::optional<int>(0)) << "the failure escaped\n" << r.err;
  EXPECT_EQ(r.out, "parsing /t: not enough memory to build the theme\n");
}

TEST(OutsideFiles, ThemeFontCutShortAfterLoadingIsStillDrawnFromWithoutHarm) {
  TempDir dir("cut-font");
  const auto v = embedded_primary_font();
  const auto path = dir.path() / "font.ttf";
  talvio::test::write_file(path,
                           std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
  std::unordered_map<std::string, FontFamily> families;
  families["body"] = FontFamily{"Body", {}, {{path, 400, FontStyle::Normal}}};
  // In a child: a font that reads a file cut short under it dies of SIGBUS.
  const int status = in_capped_child(1u << 30, [&] {
    const FontSet set = load_theme_fonts(families);
    if (set.fonts.size() != 1) return 1;
    fs::resize_file(path, 0);
    const auto& font = *set.fonts.begin()->second;
    for (char32_t c = U'A'; c <= U'z'; ++c) (void)font.rasterize(font.glyph_index(c), 40);
    return 0;
  });
  EXPECT_EQ(status, 0) << "1: the font was not loaded; 135: SIGBUS";

  // A file above the limit is skipped unread.
  fs::resize_file(path, kThemeFontLimit + 1);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(load_theme_fonts(families).fonts.empty());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[fenra] skipping font " + path.string() +
                     " (weight 400, Normal): larger than 33554432 bytes"),
            std::string::npos)
      << err;
}

// A real font padded with zeros to `size` bytes (the rasteriser reads it by its tables and
// never looks past them): a large font file of its own.
fs::path padded_font(const TempDir& dir, const std::string& name, std::uintmax_t size) {
  const auto path = dir.path() / name;
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", path);
  fs::resize_file(path, size);
  return path;
}

TEST(OutsideFiles, TheFontsOfOneThemeTogetherTakeAtMostTheirLimit) {
  TempDir dir("theme-fonts-limit");
  // Four files of 20 MiB: three fit in the theme's 64 MiB, the fourth does not.
  std::unordered_map<std::string, FontFamily> families;
  families["body"] = FontFamily{"Body", {}, {}};
  std::vector<fs::path> paths;
  for (std::uint16_t i = 0; i < 4; ++i) {
    paths.push_back(padded_font(dir, "w" + std::to_string(i) + ".ttf", 20u << 20));
    families["body"].sources.push_back(
        {paths.back(), static_cast<std::uint16_t>(100 + 100 * i), FontStyle::Normal});
  }
  testing::internal::CaptureStderr();
  const FontSet set = load_theme_fonts(families);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(set.fonts.size(), 3u);
  EXPECT_FALSE(set.fonts.contains({"body", 400, FontStyle::Normal}));
  EXPECT_EQ(err, "[fenra] skipping font " + paths[3].string() +
                     " (weight 400, Normal): the theme's fonts together would take more than "
                     "67108864 bytes\n");
}

TEST(OutsideFiles, AFontThatCannotBeHeldInMemoryIsSkippedAndTheRestLoaded) {
  if (kAddressSanitizer) GTEST_SKIP() << "no address-space cap under the address sanitizer";
  // What a process has free to allocate without growing depends on what ran in it before, so
  // the fonts are loaded in a fresh run of this test alone, never in a copy of this process.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir("theme-font-memory");
  const auto large = padded_font(dir, "large.ttf", 24u << 20);
  const auto small = dir.path() / "small.ttf";
  const auto v = embedded_primary_font();
  talvio::test::write_file(small,
                           std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
  std::unordered_map<std::string, FontFamily> families;
  families["body"] =
      FontFamily{"Body", {}, {{large, 700, FontStyle::Normal}, {small, 400, FontStyle::Normal}}};
  EXPECT_EXIT(
      {
        cap_address_space(8u << 20);
        int result = 2;  // the failure escaped
        try {
          const FontSet set = load_theme_fonts(families);
          result = set.fonts.size() == 1 && set.fonts.contains({"body", 400, FontStyle::Normal})
                       ? 0
                       : 1;  // another result
        } catch (...) {
        }
        std::_Exit(result);
      },
      ::testing::ExitedWithCode(0),
      "^\\[fenra\\] skipping font [^\n]*/large\\.ttf \\(weight 700, Normal\\): out of "
      "memory\n$");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST(OutsideFiles, ThemeWhoseReferencesMultiplyItsSizeIsRefusedWithinAMemoryLimit) {
  TempDir dir("quadratic-theme");
  const std::string text = quadratic_theme();
  ASSERT_LT(text.size(), 130000u);
  fs::create_directories(dir.path() / "t");
  talvio::test::write_file(dir.path() / "t/theme.json", text);
  const std::string expected =
      "parsing " + (dir.path() / "t").string() +
      ": references to gradients and inset stacks expand to more than 8388608 bytes";

  // Built in a child whose address space is capped: an expansion would fail there instead of
  // taking the machine's memory.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__has_feature)
    rlimit cap{256u << 20, 256u << 20};
    ::setrlimit(RLIMIT_AS, &cap);
#elif defined(__has_feature)
#if !__has_feature(address_sanitizer)
    rlimit cap{256u << 20, 256u << 20};
    ::setrlimit(RLIMIT_AS, &cap);
#endif
#endif
    try {
      const auto r = build_theme(dir.path() / "t");
      ::_exit(!r.ok() && r.error().display() == expected ? 0 : 1);
    } catch (...) {
      ::_exit(2);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the theme build died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another result, 2: ran out of memory";
  // And in this process, the error itself.
  const auto r = build_theme(dir.path() / "t");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), expected);
}

}  // namespace
}  // namespace fenra
