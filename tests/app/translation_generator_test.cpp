// The build-time generator that turns the per-locale files into C++: what it accepts, how it
// escapes texts, and that a malformed line stops the build.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "talvio-tr-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs the generator on one data file; returns its exit status.
int generate(const fs::path& data, const fs::path& out) {
  std::vector<std::string> args = {"python3", TALVIO_SOURCE_DIR "/translations/generate_table.py",
                                   "--output", out.string(), data.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(TranslationGenerator, EmitsEntriesInKeyOrderWithEscapedTexts) {
  TempDir dir;
  std::ofstream(dir.path() / "xx.tsv") << "# comment\n\nb.key\tsay \"hi\" \\ now\na.key\tÉté…\n";
  const auto out = dir.path() / "out.cpp";
  ASSERT_EQ(generate(dir.path() / "xx.tsv", out), 0);
  const auto source = read(out);
  // Keys and codes first ("a.key" at 0, "b.key" at 5, "xx" at 10), then the texts, escaped.
  const auto strings = source.find(R"("a.key"
    "b.key"
    "xx"
    "Été…"
    "say \"hi\" \\ now")");
  EXPECT_NE(strings, std::string::npos) << source;
  // Rows of (offset, size) in bytes for locale, key and text, in key order.
  const auto first = source.find("{10, 2, 0, 5, 12, 8},");
  const auto second = source.find("{10, 2, 5, 5, 20, 14},");
  EXPECT_NE(first, std::string::npos) << source;
  EXPECT_NE(second, std::string::npos) << source;
  EXPECT_LT(first, second);
  EXPECT_EQ(source.find("comment"), std::string::npos);
}

TEST(TranslationGenerator, RejectsMalformedLines) {
  const std::string cases[] = {
      "a.key without a tab\n",
      "a.key\tone\ttab too many\n",
      "a.key\tbroken \xc3(\n",
  };
  for (const auto& text : cases) {
    TempDir dir;
    std::ofstream(dir.path() / "xx.tsv") << text;
    EXPECT_NE(generate(dir.path() / "xx.tsv", dir.path() / "out.cpp"), 0) << text;
    EXPECT_FALSE(fs::exists(dir.path() / "out.cpp")) << text;
  }
}

}  // namespace
