// The real program started in a folder of its own with every folder of the environment given as
// a relative name: it reads nothing from the folder it was started in and writes nothing there.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "program_fixture.h"
#include "support/temp_env.h"

namespace {

namespace fs = std::filesystem;
using talvio::test::write_file;

// Every file and folder under `root`, by its path relative to it.
std::set<std::string> listing(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    out.insert(fs::relative(entry.path(), root).string());
  return out;
}

TEST(WorkingFolder, RelativeFoldersFromTheEnvironmentAreNeitherReadNorWritten) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  const fs::path scratch = fs::path(desktop.dir()) / "scratch";
  // A theme where a relative HOME would find it, painting the page pure green.
  const fs::path theme = scratch / "home/.local/share/fenra/themes/default";
  fs::create_directories(theme);
  write_file(
      theme / "theme.json",
      R"({"theme":{"id":"relative","name":"Relative"},)"
      R"("modes":{"light":{"slots":{"bg-page":{"type":"color","value":"#00ff00"}}},"dark":{}}})");
  const auto before = listing(scratch);

  ASSERT_TRUE(
      desktop.launch({.env = {"HOME=home", "XDG_STATE_HOME=state", "XDG_CACHE_HOME=cache",
                              "XDG_DATA_HOME=", "XDG_CONFIG_HOME=config"},
                      .argv = {"/usr/bin/env", "-C", scratch.string(), TALVIO_EXE, "--light"}}));
  const auto shot = desktop.settled_shot();
  ASSERT_TRUE(shot);
  const unsigned char* p = shot->at(e2e::kOutputWidth / 2, e2e::kOutputHeight - 8);
  EXPECT_FALSE(p[0] < 40 && p[1] > 215 && p[2] < 40) << "the theme of the relative HOME shows";
  // The session is written after the first frame and again at the exit.
  ASSERT_EQ(desktop.stop(), 0) << desktop.program().err();
  EXPECT_EQ(listing(scratch), before) << desktop.program().err();
}

}  // namespace
