/*
 * Tests the preference file code. `parse_config` turns text into ordered key/value pairs, and
 * `config_get` reads one key. `write_config_key` and `set_wallpaper_variant` rewrite the file
 * under HOME's `.config/talvio` folder. Each test makes a fresh temporary home, shapes the file,
 * calls the writers and reads the bytes back. The cases cover parsing rules, rewriting around
 * other lines, a missing or relative HOME, content that is not text, a folder in the file's place,
 * a write cut short by a size limit, and links.
 */
#include "app/config.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "support/temp_env.h"

namespace talvio {
namespace {

using test::read_file;
using test::ScopedEnv;
using test::TempHome;

// Each case's text goes through `parse_config`, and the pairs must match in order: keys and values
// come back trimmed, and nothing is merged or dropped but lines without '='.
TEST(PreferenceFile, ParsesKeyValueLines) {
  struct Case {
    const char* what;
    std::string text;
    ConfigPairs expected;
  };
  const Case cases[] = {
      {"blanks around '=' and quotes", "key = \"value\"\n", {{"key", "value"}}},
      {"value holding '='", "a=b=c\n", {{"a", "b=c"}}},
      {"comments after leading blanks are skipped, later '#' is kept",
       "   # comment\nk=v # not a comment\n",
       {{"k", "v # not a comment"}}},
      {"line without '=' is ignored", "word\nk=v\n", {{"k", "v"}}},
      {"CRLF reads like LF", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
      {"several quotes go, inner quotes stay", "q=\"\"a\"b\"\"\n", {{"q", "a\"b"}}},
      {"no white space trimmed inside quotes", "q=\" spaced \"", {{"q", " spaced "}}},
      {"duplicates and empty keys are kept", "=x\nk=1\nk=2", {{"", "x"}, {"k", "1"}, {"k", "2"}}},
      {"no-break and ideographic spaces are trimmed like blanks",
       "\u00a0language\u3000=\u00a0\"fr\"\u3000\r\n\u3000# note\n",
       {{"language", "fr"}}},
  };
  // The case's description is printed with any failure, so the failing row is named.
  for (const auto& c : cases) EXPECT_EQ(parse_config(c.text), c.expected) << c.what;
}

// The file the writers use lies at `.config/talvio/settings.toml` under the temporary home, and
// the tests read it there.
std::filesystem::path settings_file(const TempHome& home) {
  return home.home() / ".config/talvio/settings.toml";
}

TEST(PreferenceFile, FirstWriteCreatesTheFolderAndOneLine) {
  TempHome home;
  // No file exists yet, so the key reads as absent and the write that follows must create the
  // folders itself.
  EXPECT_EQ(config_get("theme_mode"), std::nullopt);
  write_config_key("theme_mode", "dark");
  EXPECT_EQ(read_file(settings_file(home)), std::optional<std::string>("theme_mode=dark\n"));
  EXPECT_EQ(config_get("theme_mode"), std::optional<std::string>("dark"));
}

TEST(PreferenceFile, WritesKeepUnknownKeysAndLaterDuplicatesInPlace) {
  TempHome home;
  std::filesystem::create_directories(settings_file(home).parent_path());
  test::write_file(settings_file(home),
                   "# mine\r\nlanguage = \"fr\"\r\nfavourite=blue\r\nlanguage=de\r\njunk line\r\n");
  // Of the two `language` lines, the first one is what a read returns: "fr", not "de".
  EXPECT_EQ(config_get("language"), std::optional<std::string>("fr"));

  // The rewrite drops the comment and the junk line, turns CRLF into LF, gives the first
  // `language` line the new value and keeps the later "language=de" as it was.
  write_config_key("language", "ko");
  EXPECT_EQ(read_file(settings_file(home)),
            std::optional<std::string>("language=ko\nfavourite=blue\nlanguage=de\n"));
  // A missing key is appended at the end, and the second call changes that same line, so it ends
  // as "wallpaper_variant=light".
  set_wallpaper_variant(true);
  set_wallpaper_variant(false);
  EXPECT_EQ(read_file(settings_file(home)),
            std::optional<std::string>(
                "language=ko\nfavourite=blue\nlanguage=de\nwallpaper_variant=light\n"));
  EXPECT_EQ(config_get("favourite"), std::optional<std::string>("blue"));
}

TEST(PreferenceFile, WithoutHomeReadsNothingAndWritesNothing) {
  namespace fs = std::filesystem;
  TempHome home;  // where a write would wrongly land: the configuration home, the last HOME
  // Unset, empty and relative (a folder of the working directory) alike name no home.
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("talvio-relative-home")}) {
    // The trace names which HOME value failed: unset, empty or relative.
    SCOPED_TRACE(testing::PrintToString(value));
    {
      ScopedEnv no_home("HOME", value);
      EXPECT_EQ(config_path(), std::nullopt);
      EXPECT_TRUE(read_config().empty());
      write_config_key("theme_mode", "dark");
      EXPECT_EQ(config_get("theme_mode"), std::nullopt);
    }
    // Checked after HOME is restored: nothing appeared under the temporary home or in the working
    // directory.
    EXPECT_FALSE(fs::exists(home.config_home() / "talvio"));
    EXPECT_FALSE(fs::exists(home.home() / ".config"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "settings.toml"));
    EXPECT_FALSE(fs::exists(fs::current_path() / ".config/talvio"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "talvio-relative-home"));
    EXPECT_TRUE(read_config().empty());
  }
}

TEST(PreferenceFile, FileThatIsNotTextIsNeverOverwritten) {
  TempHome home;
  std::filesystem::create_directories(settings_file(home).parent_path());
  // The explicit length 26 keeps the 0xff 0xfe bytes and also the literal's final zero byte.
  const std::string original("theme_mode=dark\n\xff\xfe binary", 26);
  test::write_file(settings_file(home), original);
  // Not even the valid first line is returned once the content is not text.
  EXPECT_TRUE(read_config().empty());
  write_config_key("theme_mode", "light");
  EXPECT_EQ(read_file(settings_file(home)), std::optional<std::string>(original));
}

TEST(PreferenceFile, PathThatIsAFolderIsLeftAlone) {
  TempHome home;
  // The settings path itself is made a folder.
  std::filesystem::create_directories(settings_file(home));
  write_config_key("theme_mode", "light");
  EXPECT_TRUE(std::filesystem::is_directory(settings_file(home)));
  EXPECT_TRUE(read_config().empty());
}

TEST(PreferenceFile, FailedWriteLeavesTheOldFileWhole) {
  TempHome home;
  std::filesystem::create_directories(settings_file(home).parent_path());
  std::string original;
  // Forty lines of "keyN=value\n" come to 470 bytes (10 of 11 bytes plus 30 of 12), far past the
  // 64-byte cap below.
  for (int i = 0; i < 40; ++i) original += "key" + std::to_string(i) + "=value\n";
  test::write_file(settings_file(home), original);

  // Cap the size of files this process may write, so that writing the new content fails
  // part-way, the way a full disk would.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 64;
  // With SIGXFSZ ignored, a write past 64 bytes fails with an error instead of ending the test
  // process.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  write_config_key("theme_mode", "dark");
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);

  EXPECT_EQ(read_file(settings_file(home)), std::optional<std::string>(original));
  // No temporary file is left behind.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(settings_file(home).parent_path())) {
    (void)e;
    ++entries;
  }
  // Only `settings.toml` remains; the failed attempt left no other file in the folder.
  EXPECT_EQ(entries, 1);
}

TEST(PreferenceFile, LinkedFileStaysALinkAndItsTargetTakesTheChange) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    bool relative;  // the link names its target relative to its own folder
    bool chained;   // a link to a link
  };
  const Case cases[] = {
      {"absolute link", false, false},
      {"relative link", true, false},
      {"link to a link", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    const fs::path file = settings_file(home);
    fs::create_directories(file.parent_path());
    const fs::path dotfiles = home.home() / "dotfiles";
    fs::create_directories(dotfiles);
    const fs::path target = dotfiles / "talvio.toml";
    test::write_file(target, "theme_mode=light\nlanguage=de\n");
    // Mode 0600 on the target lets the test check that the write keeps it.
    fs::permissions(target, fs::perms(0600));
    fs::path link_to = target;
    if (c.chained) {
      link_to = dotfiles / "current.toml";
      fs::create_symlink(target, link_to);
    }
    // In the relative case the link holds "../../dotfiles/talvio.toml", resolved from
    // `.config/talvio`.
    fs::create_symlink(c.relative ? fs::relative(link_to, file.parent_path()) : link_to, file);

    write_config_key("theme_mode", "dark");

    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    if (c.chained) {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link_to)));
    }
    // The target's own lines changed in place, while the link itself was not replaced.
    EXPECT_EQ(read_file(target), std::optional<std::string>("theme_mode=dark\nlanguage=de\n"));
    EXPECT_EQ(config_get("theme_mode"), std::optional<std::string>("dark"));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0600));
    // Written through a temporary file that is gone again: nothing else in either folder.
    std::size_t entries = 0;
    for (auto& e : fs::directory_iterator(dotfiles)) {
      (void)e;
      ++entries;
    }
    // The dotfiles folder holds the target, plus the `current.toml` link in the chained case.
    EXPECT_EQ(entries, c.chained ? 2u : 1u);
    entries = 0;
    for (auto& e : fs::directory_iterator(file.parent_path())) {
      (void)e;
      ++entries;
    }
    EXPECT_EQ(entries, 1u);
  }
}

TEST(PreferenceFile, DanglingLinkIsNeverReplaced) {
  namespace fs = std::filesystem;
  TempHome home;
  const fs::path file = settings_file(home);
  fs::create_directories(file.parent_path());
  // The link names a file that never exists.
  fs::create_symlink(home.home() / "gone.toml", file);
  write_config_key("theme_mode", "dark");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
  // The write did not create the missing target through the link either.
  EXPECT_FALSE(fs::exists(home.home() / "gone.toml"));
}

}  // namespace
}  // namespace talvio
