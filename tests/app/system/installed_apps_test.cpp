// Installed applications: desktop-entry rules, folder order, sorting and launching.

#include "system/installed_apps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/fake_tools.h"
#include "support/temp_env.h"
#include "system/start_program.h"

namespace talvio {
namespace {

namespace fs = std::filesystem;

using test::FakeTools;
using test::ScopedEnv;
using test::TempDir;

void write_file(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  test::write_file(p, text);
}

TEST(InstalledApps, DesktopEntryRules) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<InstalledApp> app;
  };
  const std::vector<Case> cases = {
      {"field codes dropped", "[Desktop Entry]\nName=Foo\nExec=foo %U\n",
       InstalledApp{"Foo", "foo"}},
      {"codes anywhere, blanks collapsed",
       "[Desktop Entry]\r\nName= Viewer \r\nExec=  view  %f --new\t%i x\r\n",
       InstalledApp{"Viewer", "view --new x"}},
      {"hidden", "[Desktop Entry]\nName=Foo\nExec=foo\nNoDisplay=TRUE\n", std::nullopt},
      {"later NoDisplay overrides",
       "[Desktop Entry]\nNoDisplay=true\nName=Foo\nExec=foo\nNoDisplay=false",
       InstalledApp{"Foo", "foo"}},
      {"NoDisplay in another group",
       "[Desktop Entry]\nName=Foo\nExec=foo\n[Desktop Action new]\nNoDisplay=true\n",
       InstalledApp{"Foo", "foo"}},
      {"no Exec", "[Desktop Entry]\nName=Foo\n", std::nullopt},
      {"no Name", "[Desktop Entry]\nExec=foo\n", std::nullopt},
      {"Exec with only codes", "[Desktop Entry]\nName=Foo\nExec=%U\n", InstalledApp{"Foo", ""}},
      {"first Name counts, localised ignored",
       "[Desktop Entry]\nName[de]=Eins\nName=One\nName=Two\nExec=one", InstalledApp{"One", "one"}},
      {"keys outside the main group",
       "Name=Early\n[Other]\nExec=x\n[Desktop Entry]\nName=Late\nExec=late",
       InstalledApp{"Late", "late"}},
      {"keys compared with case", "[Desktop Entry]\nname=Foo\nexec=foo\n", std::nullopt},
      {"spaced key", "[Desktop Entry]\n  Name  =  Foo\nExec =foo\n", InstalledApp{"Foo", "foo"}},
      {"header with trailing text is another group", "[Desktop Entry] x\nName=Foo\nExec=foo\n",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse_desktop_entry(c.text), c.app);
  }
}

TEST(InstalledApps, FoldersAreMergedSortedAndDeduplicated) {
  TempDir root;
  TempDir home;
  auto sys = root.path() / "usr/share/applications";
  auto local = root.path() / "usr/local/share/applications";
  auto user = home.path() / ".local/share/applications";
  auto entry = [](std::string name, std::string exec) {
    return "[Desktop Entry]\nName=" + name + "\nExec=" + exec + "\n";
  };
  write_file(sys / "beta.desktop", entry("beta", "beta"));
  write_file(sys / "files.desktop", entry("Files", "nautilus"));
  write_file(sys / "hidden.desktop", entry("Hidden", "h") + "NoDisplay=true\n");
  write_file(sys / ".desktop", entry("Dot", "dot"));
  write_file(sys / "upper.Desktop", entry("Upper", "upper"));
  write_file(sys / "notes.txt", entry("Notes", "notes"));
  write_file(sys / "bad.desktop", "[Desktop Entry]\nName=Bad\xff\nExec=bad\n");
  fs::create_directories(sys / "dir.desktop");
  write_file(local / "alpha.desktop", entry("Alpha", "alpha"));
  write_file(local / "eclair.desktop", entry("Éclair", "eclair"));
  write_file(user / "files.desktop", entry("Files", "my-files"));
  write_file(user / "zeta.desktop", entry("zeta", "zeta"));

  ScopedEnv home_env("HOME", home.path().string());
  auto apps = list_installed_apps(root.path());
  // Case does not change the order; "Files" of the user folder gives way to the system one.
  std::vector<InstalledApp> want = {{"Alpha", "alpha"},
                                    {"beta", "beta"},
                                    {"Files", "nautilus"},
                                    {"zeta", "zeta"},
                                    {"Éclair", "eclair"}};
  EXPECT_EQ(apps, want);

  // Names that differ only in case are different applications; equal keys keep folder order.
  TempDir other;
  write_file(other.path() / "a" / "x.desktop", entry("Files", "upper"));
  write_file(other.path() / "b" / "x.desktop", entry("files", "lower"));
  EXPECT_EQ(list_installed_apps_in({other.path() / "b", other.path() / "a"}),
            (std::vector<InstalledApp>{{"files", "lower"}, {"Files", "upper"}}));
}

TEST(InstalledApps, MissingFoldersGiveAnEmptyList) {
  TempDir root;
  ScopedEnv home_env("HOME", (root.path() / "nobody").string());
  EXPECT_TRUE(list_installed_apps(root.path()).empty());
  auto folders = application_folders("", "/home/u");
  EXPECT_EQ(folders,
            (std::vector<fs::path>{"/usr/share/applications", "/usr/local/share/applications",
                                   "/home/u/.local/share/applications"}));
}

TEST(InstalledApps, LaunchPassesWordsAsArgumentsWithoutAShell) {
  FakeTools tools;
  // The fake application marks its own end, so the test waits for the child to be done with
  // its folder before the folder goes.
  tools.install_script("fake-app", R"(: > "$FAKE_DIR/fake-app.done")");
  auto path = tools.first_on_path();
  const auto done = tools.bin_dir() / "fake-app.done";
  launch_app("fake-app --bar \"two words\" $HOME;x");
  // The program is not waited for by the launcher: wait here until it has ended.
  for (int i = 0; i < 1000 && !fs::exists(done); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(done));
  EXPECT_EQ(tools.calls("fake-app"),
            (std::vector<std::vector<std::string>>{{"--bar", "\"two", "words\"", "$HOME;x"}}));

  // Blank commands and programs that cannot be found start nothing.
  fs::remove(done);
  launch_app("   ");
  launch_app("no-such-program-x");
  EXPECT_FALSE(start_program({"no-such-program-x"}));
  EXPECT_FALSE(start_program({}));
  EXPECT_EQ(tools.calls("fake-app").size(), 1u);
  EXPECT_FALSE(fs::exists(done));
}

}  // namespace
}  // namespace talvio
