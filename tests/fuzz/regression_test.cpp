// Every input the fuzz targets were seeded with or once crashed on, replayed through the same
// readers in the ordinary build: none may crash (the sanitizer build also checks memory errors,
// undefined behaviour and leaks on them).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "entries.h"
#include "support/temp_env.h"

namespace talvio::fuzz {
namespace {

namespace fs = std::filesystem;

// Replays every seed and saved crash input of the seven fuzz targets, plus each theme.json fixture
// and each tool fixture, through the reader entries looked up by name, counting the replays. A
// second test feeds a fixed set of hostile shapes to every target: empty input, zero bytes, long
// runs, deep nesting, out-of-range numbers and broken escapes. Passing means only that no call
// crashes; what the readers return is not checked.
const fs::path kSource(TALVIO_SOURCE_DIR);

// The error_code overload makes a missing folder yield an empty list instead of throwing.
std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec))
    if (e.is_regular_file()) files.push_back(e.path());
  return files;
}

void replay(Entry entry, const std::string& bytes) {
  entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(FuzzRegressions, SavedInputsAndSeedsPassEveryReader) {
  const char* targets[] = {"theme_file",  "preference_file", "session_file", "compositor_reply",
                           "tool_output", "desktop_entry",   "exec_line"};
  int replayed = 0;
  for (const char* t : targets) {
    const Entry entry = entry_named(t);
    ASSERT_NE(entry, nullptr) << t;
    // Each target is read from two folders: its seeds and its saved regression inputs.
    for (const auto& dir : {kSource / "fuzz/seeds" / t, kSource / "tests/fixtures/fuzz" / t}) {
      for (const auto& file : files_in(dir)) {
        SCOPED_TRACE(file.string());
        replay(entry, *test::read_file(file));
        ++replayed;
      }
    }
  }
  for (const auto& file : files_in(kSource / "tests/fixtures/themes")) {
    if (file.filename() != "theme.json") continue;
    replay(theme_file, *test::read_file(file));
    ++replayed;
  }
  for (const auto& file : files_in(kSource / "tests/fixtures/tools")) {
    // The tool's name is its file's folder name, sent as a first line; a file under tools/wpctl
    // replays as "wpctl\n" then its contents.
    const std::string tool = file.parent_path().filename().string();
    replay(tool_output, tool + "\n" + *test::read_file(file));
    ++replayed;
  }
  // Keeps the test from passing when every folder is missing or empty.
  EXPECT_GT(replayed, 20);
}

TEST(FuzzRegressions, HostileShapesPassEveryReader) {
  // Nesting 100000 brackets or 20000 objects deep probes how deep the readers recurse.
  const std::string deep_array = std::string(100000, '[') + std::string(100000, ']');
  const std::string deep_object = [] {
    std::string s;
    for (int i = 0; i < 20000; ++i) s += R"({"a":)";
    s += "1";
    s += std::string(20000, '}');
    return s;
  }();
  const std::vector<std::string> inputs = {
      "",
      std::string("\0\0\0", 3),
      std::string(70000, '\n'),
      std::string(70000, '='),
      deep_array,
      deep_object,
      R"({"scale":)",
      R"("scale":.)",
      R"({"mode":"extend","outputs":[{"connector":"x","position":[2147483648,0]}]})",
      R"({"version":1,"session_id":"\ud800","clean_exit":true,"pid":-1})",
      "wpctl\nVolume: 1e999 [MUTED]",
      "mmcli\nmodem.3gpp.imei :  : ",
      "[Desktop Entry]\nExec=%",
      R"({"colors":{"a":"#000000"},"gradients":{"g":{"stops":["@a/zz"]}},"x":"@g/1"})",
  };
  for (const char* t : {"theme_file", "preference_file", "session_file", "compositor_reply",
                        "tool_output", "desktop_entry", "exec_line"}) {
    for (const auto& input : inputs) replay(entry_named(t), input);
  }
}

}  // namespace
}  // namespace talvio::fuzz
