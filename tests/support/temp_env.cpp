/*
 * Gives each test private folders and environment variables, each undone when its owner goes out
 * of scope. TempDir makes a unique folder and removes it with its contents. ScopedEnv swaps one
 * variable and puts the previous value back. TempHome combines them: one folder plus HOME, XDG and
 * bus variables that point inside it. FixtureRoot and write_file build file trees under a folder
 * for reading code to inspect.
 */
#include "support/temp_env.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace talvio::test {

namespace fs = std::filesystem;

TempDir::TempDir(std::string_view tag) {
  // mkdtemp replaces the trailing XXXXXX in place, so tmpl holds the new name afterwards, for
  // example "talvio-home-XXXXXX" becoming "talvio-home-a1B2c3".
  std::string tmpl = (fs::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + tmpl);
  path_ = tmpl;
}

TempDir::~TempDir() {
  // Every filesystem call here reports into ec and does not throw, so a failed cleanup leaves
  // files behind instead of throwing from a destructor.
  std::error_code ec;
  // Folders made read-only by a test would stop the removal; give them back first.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Symlinks are skipped because fs::permissions follows them and would change folders outside
    // the tree.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // An existing but empty variable counts as set, so it is restored as empty rather than removed.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value)
    ::setenv(name_.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

// Members are built in declaration order, so dir_ exists before any variable points into it; on
// destruction the variables are restored first and the folder is removed last.
TempHome::TempHome()
    : dir_("talvio-home"),
      home_("HOME", dir_.path().string()),
      config_("XDG_CONFIG_HOME", (dir_.path() / ".config").string()),
      data_("XDG_DATA_HOME", (dir_.path() / ".local/share").string()),
      cache_("XDG_CACHE_HOME", (dir_.path() / ".cache").string()),
      state_("XDG_STATE_HOME", (dir_.path() / ".local/state").string()),
      runtime_("XDG_RUNTIME_DIR", (dir_.path() / "run").string()),
      session_bus_("DBUS_SESSION_BUS_ADDRESS",
                   "unix:path=" + (dir_.path() / "run/no-session-bus").string()),
      system_bus_("DBUS_SYSTEM_BUS_ADDRESS",
                  "unix:path=" + (dir_.path() / "run/no-system-bus").string()) {
  fs::create_directories(dir_.path() / "run");
  // Replace rather than add, so the runtime folder is owner-only (0700) whatever the umask gave
  // it; XDG runtime folders are expected to be private. Only "run" is created; the other XDG
  // folders are only named.
  fs::permissions(dir_.path() / "run", fs::perms::owner_all, fs::perm_options::replace);
}

FixtureRoot::FixtureRoot() : dir_("talvio-root") {}

fs::path FixtureRoot::write(std::string_view relative, std::string_view content) {
  // relative_path() drops any leading root, so "/proc/cpuinfo" and "proc/cpuinfo" both land at
  // <root>/proc/cpuinfo.
  fs::path p = root() / fs::path(relative).relative_path();
  fs::create_directories(p.parent_path());
  write_file(p, content);
  return p;
}

fs::path FixtureRoot::mkdir(std::string_view relative) {
  fs::path p = root() / fs::path(relative).relative_path();
  fs::create_directories(p);
  return p;
}

std::optional<std::string> read_file(const fs::path& path) {
  // Binary mode keeps the bytes as they are; an empty file gives an empty string, not nothing.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace talvio::test
