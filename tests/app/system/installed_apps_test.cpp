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
#include "system/desktop_exec.h"
#include "system/start_program.h"

namespace talvio {
namespace {

namespace fs = std::filesystem;

using test::FakeTools;
using test::ScopedEnv;
using test::TempDir;

// Creates any missing parent folders first, so entries can be written into application folders
// that do not exist yet.
void write_file(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  test::write_file(p, text);
}

// A desktop entry named `name` that runs "x".
std::string entry_named(const std::string& name) {
  return "[Desktop Entry]\nName=" + name + "\nExec=x\n";
}

TEST(InstalledApps, DesktopEntryRules) {
  // These are 255 and 254 bytes of 'a', so one more byte or character lands on or across the
  // 256-byte limit on names.
  const std::string a255(255, 'a'), a254(254, 'a');
  struct Case {
    const char* what;
    std::string text;
    std::optional<InstalledApp> app;
  };
  // Each row gives an entry's text and the app it must parse to, or nullopt where the entry is
  // left out. NoDisplay and Hidden are read without regard to case, and the last value in the main
  // group wins. Keys in other groups are ignored, and keys are case-sensitive but may be padded
  // with blanks. Only an exact "[Desktop Entry]" line opens the main group, and Exec is parsed by
  // exec_command.
  const std::vector<Case> cases = {
      {"field codes dropped", "[Desktop Entry]\nName=Foo\nExec=foo %U\n",
       InstalledApp{"Foo", {"foo"}}},
      {"codes anywhere, blanks collapsed",
       "[Desktop Entry]\r\nName= Viewer \r\nExec=  view  %f --new\t%i x\r\n",
       InstalledApp{"Viewer", {"view", "--new", "x"}}},
      {"hidden", "[Desktop Entry]\nName=Foo\nExec=foo\nNoDisplay=TRUE\n", std::nullopt},
      {"deleted", "[Desktop Entry]\nName=Foo\nExec=foo\nHidden=True\n", std::nullopt},
      {"later Hidden overrides", "[Desktop Entry]\nHidden=true\nName=Foo\nExec=foo\nHidden=false",
       InstalledApp{"Foo", {"foo"}}},
      {"Hidden in another group",
       "[Desktop Entry]\nName=Foo\nExec=foo\n[Desktop Action new]\nHidden=true\n",
       InstalledApp{"Foo", {"foo"}}},
      {"later NoDisplay overrides",
       "[Desktop Entry]\nNoDisplay=true\nName=Foo\nExec=foo\nNoDisplay=false",
       InstalledApp{"Foo", {"foo"}}},
      {"NoDisplay in another group",
       "[Desktop Entry]\nName=Foo\nExec=foo\n[Desktop Action new]\nNoDisplay=true\n",
       InstalledApp{"Foo", {"foo"}}},
      {"no Exec", "[Desktop Entry]\nName=Foo\n", std::nullopt},
      {"no Name", "[Desktop Entry]\nExec=foo\n", std::nullopt},
      {"Exec with only codes", "[Desktop Entry]\nName=Foo\nExec=%U\n", InstalledApp{"Foo", {}}},
      {"Exec breaking the format", "[Desktop Entry]\nName=Foo\nExec=\"foo\n", std::nullopt},
      {"program path with a blank", "[Desktop Entry]\nName=Foo\nExec=\"/opt/My App/foo\" --x %U\n",
       InstalledApp{"Foo", {"/opt/My App/foo", "--x"}}},
      {"icon, name and file codes",
       "[Desktop Entry]\nExec=foo %i --title=%c %k\nIcon=foo-icon\nName=Foo Bar\n",
       InstalledApp{"Foo Bar",
                    {"foo", "--icon", "foo-icon", "--title=Foo Bar", "/apps/foo.desktop"}}},
      {"first Name counts, localised ignored",
       "[Desktop Entry]\nName[de]=Eins\nName=One\nName=Two\nExec=one",
       InstalledApp{"One", {"one"}}},
      {"keys outside the main group",
       "Name=Early\n[Other]\nExec=x\n[Desktop Entry]\nName=Late\nExec=late",
       InstalledApp{"Late", {"late"}}},
      {"keys compared with case", "[Desktop Entry]\nname=Foo\nexec=foo\n", std::nullopt},
      {"spaced key", "[Desktop Entry]\n  Name  =  Foo\nExec =foo\n", InstalledApp{"Foo", {"foo"}}},
      {"header with trailing text is another group", "[Desktop Entry] x\nName=Foo\nExec=foo\n",
       std::nullopt},
      // Names are kept up to 256 bytes, cut at the last whole character.
      {"name of 256 bytes kept whole", entry_named(a255 + "b"), InstalledApp{a255 + "b", {"x"}}},
      {"name cut at 256 bytes", entry_named(a255 + "bc"), InstalledApp{a255 + "b", {"x"}}},
      {"two-byte character across the cut left out", entry_named(a255 + "\u00e9"),
       InstalledApp{a255, {"x"}}},
      {"three-byte character across the cut left out", entry_named(a254 + "\u20ac"),
       InstalledApp{a254, {"x"}}},
      {"two-byte character ending at the cut kept", entry_named(a254 + "\u00e9z"),
       InstalledApp{a254 + "\u00e9", {"x"}}},
      {"blanks trimmed before the cut", entry_named("   " + a255 + "bc"),
       InstalledApp{a255 + "b", {"x"}}},
      {"name of a megabyte", entry_named(std::string(1 << 20, 'n')),
       InstalledApp{std::string(256, 'n'), {"x"}}},
      {"the cut name stands for %c", "[Desktop Entry]\nName=" + a255 + "bc\nExec=x %c\n",
       InstalledApp{a255 + "b", {"x", a255 + "b"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // "/apps/foo.desktop" is the path that the %k code expands to in these rows.
    EXPECT_EQ(parse_desktop_entry(c.text, "/apps/foo.desktop"), c.app);
  }
}

TEST(InstalledApps, FoldersAreMergedSortedAndDeduplicated) {
  TempDir root;
  TempDir home;
  // Two system folders under the given root and the user folder under HOME: the three places
  // list_installed_apps reads.
  auto sys = root.path() / "usr/share/applications";
  auto local = root.path() / "usr/local/share/applications";
  auto user = home.path() / ".local/share/applications";
  auto entry = [](std::string name, std::string exec) {
    return "[Desktop Entry]\nName=" + name + "\nExec=" + exec + "\n";
  };
  auto app = [](std::string name, std::string program) {
    return InstalledApp{std::move(name), {std::move(program)}};
  };
  write_file(sys / "beta.desktop", entry("beta", "beta"));
  write_file(sys / "files.desktop", entry("Files", "nautilus"));
  write_file(sys / "hidden.desktop", entry("Hidden", "h") + "NoDisplay=true\n");
  // This file, and the four written after it, are all left out. They are a file named only
  // ".desktop", a suffix in another case, a .txt file, an entry whose Name holds an invalid byte,
  // and a folder named like an entry.
  write_file(sys / ".desktop", entry("Dot", "dot"));
  write_file(sys / "upper.Desktop", entry("Upper", "upper"));
  write_file(sys / "notes.txt", entry("Notes", "notes"));
  write_file(sys / "bad.desktop", "[Desktop Entry]\nName=Bad\xff\nExec=bad\n");
  fs::create_directories(sys / "dir.desktop");
  write_file(local / "alpha.desktop", entry("Alpha", "alpha"));
  write_file(local / "eclair.desktop", entry("Éclair", "eclair"));
  // This entry has the same Name as the system "Files", which is read first, so this one is
  // dropped.
  write_file(user / "files.desktop", entry("Files", "my-files"));
  write_file(user / "zeta.desktop", entry("zeta", "zeta"));

  // HOME points at the temporary home, so the user folder read is the one written above.
  ScopedEnv home_env("HOME", home.path().string());
  auto apps = list_installed_apps(root.path());
  // Case does not change the order; "Files" of the user folder gives way to the system one.
  std::vector<InstalledApp> want = {app("Alpha", "alpha"), app("beta", "beta"),
                                    app("Files", "nautilus"), app("zeta", "zeta"),
                                    app("Éclair", "eclair")};
  EXPECT_EQ(apps, want);

  // Names that differ only in case are different applications; equal keys keep folder order.
  TempDir other;
  write_file(other.path() / "a" / "x.desktop", entry("Files", "upper"));
  write_file(other.path() / "b" / "x.desktop", entry("files", "lower"));
  // Both files are named x.desktop and both are kept. The folders are given with b first, and the
  // case-blind ordering ties them, so "files" comes before "Files".
  EXPECT_EQ(list_installed_apps_in({other.path() / "b", other.path() / "a"}),
            (std::vector<InstalledApp>{app("files", "lower"), app("Files", "upper")}));
}

TEST(InstalledApps, MissingFoldersGiveAnEmptyList) {
  TempDir root;
  // HOME names a folder that was never created.
  ScopedEnv home_env("HOME", (root.path() / "nobody").string());
  EXPECT_TRUE(list_installed_apps(root.path()).empty());
  // An empty root gives the absolute system folders, and the user folder is built from the home
  // given.
  auto folders = application_folders("", "/home/u");
  EXPECT_EQ(folders,
            (std::vector<fs::path>{"/usr/share/applications", "/usr/local/share/applications",
                                   "/home/u/.local/share/applications"}));
  // No home (HOME unset, empty or relative): no folder of the user's.
  EXPECT_EQ(application_folders("", ""),
            (std::vector<fs::path>{"/usr/share/applications", "/usr/local/share/applications"}));
}

TEST(InstalledApps, ExecValueIsReadByTheQuotingRulesAndFieldCodes) {
  struct Case {
    const char* exec;
    std::optional<std::vector<std::string>> command;
  };
  // The name, icon and entry path that %c, %i and %k expand to below.
  const ExecContext context{"Name", "icon", "/a/x.desktop"};
  using V = std::vector<std::string>;
  // Double quotes group words, but single quotes do not ("'a" and "b'"). Quoted text joins the
  // text around it (--name="a b"c gives "--name=a bc"), and "" is an empty argument. A backslash
  // outside quotes is kept, and "%%" is one percent sign. File and URL codes vanish even inside a
  // word ("x%Uy" gives "xy"). A standalone %i gives "--icon" and the icon, but inside a word it
  // gives nothing. An open quote, a lone "%" or an unknown code rejects the value.
  const Case cases[] = {
      {"foo --bar", V{"foo", "--bar"}},
      {R"("/opt/My App/run" --x)", V{"/opt/My App/run", "--x"}},
      {R"(foo "two words" 'a b')", V{"foo", "two words", "'a", "b'"}},
      {R"(foo --name="a b"c)", V{"foo", "--name=a bc"}},
      {R"(foo "" x)", V{"foo", "", "x"}},
      // Inside quotes a backslash makes '"', '`', '$' and '\' literal; written in the file,
      // the backslash itself is doubled by the escapes of every string value.
      {R"(foo "say \"hi\" \$HOME \`x\` \\ \q")", V{"foo", R"(say "hi" $HOME `x` \ \q)"}},
      {R"(foo $HOME;x a\b)", V{"foo", "$HOME;x", R"(a\b)"}},
      {R"(foo "a\\\\b")", V{"foo", R"(a\b)"}},
      // \s is a blank: outside quotes it separates, inside it is kept.
      {R"(foo\sbar "a\sb")", V{"foo", "bar", "a b"}},
      {R"(foo 100%% "50%%")", V{"foo", "100%", "50%"}},
      {"foo %f %F %u %U %d %D %n %N %v %m", V{"foo"}},
      {"foo --file=%f x%Uy", V{"foo", "--file=", "xy"}},
      {"foo %i %c %k", V{"foo", "--icon", "icon", "Name", "/a/x.desktop"}},
      {"foo x%i", V{"foo", "x"}},
      {"%U", V{}},
      {"   ", V{}},
      {R"(foo "open)", std::nullopt},
      {"foo %", std::nullopt},
      {"foo %z", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exec_command(c.exec, context), c.command) << c.exec;
  }
  // Without an icon, %i stands for nothing.
  EXPECT_EQ(exec_command("foo %i", ExecContext{}), (V{"foo"}));
}

// A short value whose field codes copy the name, the icon or the path over and over.
TEST(InstalledApps, ACommandPastItsLimitBreaksTheFormat) {
  // A 255-byte name, a 1024-byte icon and the path, each large enough that some thousand copies or
  // fewer reach the limit.
  const ExecContext context{std::string(255, 'n'), std::string(1024, 'i'), "/a/x.desktop"};
  const auto repeated = [](std::string_view piece, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i) s += piece;
    return s;
  };
  // Every argument counts with its NUL: "x" is 2 bytes, a name 256, "--icon" and the icon 1032.
  struct Case {
    const char* what;
    std::string exec;
    std::optional<std::size_t> arguments;
  };
  // Counted with NULs, 4095 names take 2 + 4095 × 256 = 1048322 bytes and 4096 take 1048578. For
  // icons, 1016 take 2 + 1016 × 1032 = 1048514 and 1017 take 1049546. One argument of 4112 names
  // is 4112 × 255 + 1 = 1048561 bytes, and one of 4113 is 1048816. A value of kExecCommandBytes −
  // 1 bytes plus its NUL fills the limit exactly.
  const Case cases[] = {
      {"names up to the limit", "x" + repeated(" %c", 4095), 4096},
      {"one name more", "x" + repeated(" %c", 4096), std::nullopt},
      {"icons up to the limit", "x" + repeated(" %i", 1016), 1 + 2 * 1016},
      {"one icon more", "x" + repeated(" %i", 1017), std::nullopt},
      {"names in one argument up to the limit", repeated("%c", 4112), 1},
      {"one name more in one argument", repeated("%c", 4113), std::nullopt},
      {"a value of the limit", std::string(kExecCommandBytes - 1, 'a'), 1},
      {"a value past it", std::string(kExecCommandBytes, 'a'), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto command = exec_command(c.exec, context);
    // This is an ASSERT rather than an EXPECT, because a missing command must not be dereferenced
    // below.
    ASSERT_EQ(command.has_value(), c.arguments.has_value());
    if (command) {
      EXPECT_EQ(command->size(), *c.arguments);
    }
  }
}

TEST(InstalledApps, AnEntryStartsItsProgramWithItsQuotedArgumentsWithoutAShell) {
  FakeTools tools;
  // The fake application marks its own end, so the test waits for the child to be done with
  // its folder before the folder goes.
  tools.install_script("fake-app", R"(: > "$FAKE_DIR/fake-app.done")");
  // The marker lands in the fake's own folder, the one that FAKE_DIR names in the script.
  const auto done = tools.bin_dir() / "fake-app.done";
  // The program is named by a path with a blank in it.
  TempDir apps;
  const fs::path folder = apps.path() / "my apps";
  fs::create_directories(folder);
  // A link with a blank in its name, so the Exec path must be quoted in the entry and kept whole
  // as one argument.
  fs::create_symlink(tools.bin_dir() / "fake-app", folder / "fake app");
  // A shell would expand and split $HOME;x, but it must reach the program as written, and %U must
  // disappear.
  write_file(apps.path() / "entries/fake.desktop", "[Desktop Entry]\nName=Fake\nExec=\"" +
                                                       (folder / "fake app").string() +
                                                       "\" --bar \"two words\" $HOME;x %U\n");
  const auto listed = list_installed_apps_in({apps.path() / "entries"});
  ASSERT_EQ(listed.size(), 1u);
  // launch_app returns without waiting for the child.
  launch_app(listed[0].command);
  // The program is not waited for by the launcher: wait here until it has ended.
  for (int i = 0; i < 1000 && !fs::exists(done); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The loop allows up to 1000 pauses of 10 ms, about ten seconds, before this check fails.
  ASSERT_TRUE(fs::exists(done));
  // calls() lists only the arguments after the program path, and they arrive exactly as parsed.
  EXPECT_EQ(tools.calls("fake-app"),
            (std::vector<std::vector<std::string>>{{"--bar", "two words", "$HOME;x"}}));

  // Empty commands and programs that cannot be found start nothing.
  auto path = tools.first_on_path();
  // The marker is removed so that any second run of fake-app would show up as a new file.
  fs::remove(done);
  launch_app({});
  launch_app({"no-such-program-x"});
  // Unlike the launch_app calls above, start_program is checked for its answer: it returns false
  // for a missing program and for an empty list.
  EXPECT_FALSE(start_program({"no-such-program-x"}));
  EXPECT_FALSE(start_program({}));
  // There is still one recorded run and no marker, so neither launch_app call started fake-app.
  EXPECT_EQ(tools.calls("fake-app").size(), 1u);
  EXPECT_FALSE(fs::exists(done));
}

}  // namespace
}  // namespace talvio
