#pragma once
// Temporary folders and environment for tests: every test gets folders of its own (safe under
// parallel runs) and never sees the real user's HOME, configuration or runtime folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace talvio::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  explicit TempDir(std::string_view tag = "talvio-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nothing, removes) one environment variable until the end of the scope.
// The environment is process-wide: use it on the test's own thread before starting others.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A private HOME with XDG folders inside it, set for the scope (HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR). The session and system bus
// addresses point at sockets that do not exist, so code under test never reaches a real bus;
// a test that starts its own buses sets the addresses after making the TempHome.
class TempHome {
 public:
  TempHome();
  const std::filesystem::path& home() const { return dir_.path(); }
  std::filesystem::path config_home() const { return home() / ".config"; }
  std::filesystem::path runtime_dir() const { return home() / "run"; }

 private:
  TempDir dir_;
  ScopedEnv home_, config_, data_, cache_, state_, runtime_, session_bus_, system_bus_;
};

// A stand-in for the root folder, for readers that take a root prefix: write("proc/cpuinfo",
// ...) makes <root>/proc/cpuinfo with its parent folders.
class FixtureRoot {
 public:
  FixtureRoot();
  const std::filesystem::path& root() const { return dir_.path(); }
  // Writes a file (parents made as needed) and returns its full path.
  std::filesystem::path write(std::string_view relative, std::string_view content);
  // Makes a folder (parents as needed) and returns its full path.
  std::filesystem::path mkdir(std::string_view relative);

 private:
  TempDir dir_;
};

// Whole content of a file, or nothing when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view content);

}  // namespace talvio::test
