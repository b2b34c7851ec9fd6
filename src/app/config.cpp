#include "app/config.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "fenra/env_folder.h"
#include "fenra/regular_file.h"
#include "system/command.h"
#include "system/tool_text.h"

namespace talvio {

namespace fs = std::filesystem;

namespace {

constexpr const char* FILE_NAME = "settings.toml";
// A preference file holds three short keys; anything this large is not ours.
constexpr std::size_t kPreferenceFileLimit = 1u << 20;

std::string_view strip_quotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

enum class FileRead { Missing, Unusable, Text };

// Reads the file, telling a missing file apart from one that exists but cannot be used.
FileRead read_text(const fs::path& file, std::string& text) {
  std::error_code ec;
  auto status = fs::status(file, ec);
  if (ec || !fs::exists(status)) {
    // A dangling symbolic link or a failed look-up is not a missing file we may create anew.
    if (ec && ec != std::errc::no_such_file_or_directory) return FileRead::Unusable;
    if (fs::is_symlink(fs::symlink_status(file, ec))) return FileRead::Unusable;
    return FileRead::Missing;
  }
  if (!fs::is_regular_file(status)) {
    spdlog::warn("skipping preference file {}: not a regular file", file.string());
    return FileRead::Unusable;
  }
  // Checked again on the opened file: a FIFO or device swapped in is never read.
  auto bytes = fenra::read_regular_file(file, kPreferenceFileLimit);
  if (!bytes) {
    if (bytes.error().not_regular)
      spdlog::warn("skipping preference file {}: not a regular file", file.string());
    return FileRead::Unusable;
  }
  text = std::move(bytes).value();
  if (!valid_utf8(text)) return FileRead::Unusable;
  return FileRead::Text;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes the content to a temporary file beside the target and renames it over the target, so
// a writer killed at any moment leaves the old file or the new one, whole. The temporary name
// is fixed (one instance writes at a time), so what a killed writer left is removed by the next
// write instead of piling up; the file is made anew, never opened through a link or a FIFO.
void replace_file(const fs::path& file, std::string_view content) {
  std::string tmpl = file.string() + ".new";
  if (::unlink(tmpl.c_str()) != 0 && errno != ENOENT) return;
  int fd = ::open(tmpl.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct stat old {};
  mode_t mode = (::stat(file.c_str(), &old) == 0) ? (old.st_mode & 07777) : 0644;
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, content) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(tmpl.c_str(), file.c_str()) != 0) ::unlink(tmpl.c_str());
}

}  // namespace

std::optional<fs::path> config_path() {
  const auto home = fenra::folder_named(env_text("HOME"));
  if (!home) return std::nullopt;
  return *home / ".config" / "talvio";
}

ConfigPairs parse_config(std::string_view text) {
  ConfigPairs pairs;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = (nl == std::string_view::npos) ? text.size() + 1 : nl + 1;
    // White space is Unicode's, as an editor may pad with a no-break or ideographic space.
    line = tool_text::trim(line);
    if (line.empty() || line.front() == '#') continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    pairs.emplace_back(std::string(tool_text::trim(line.substr(0, eq))),
                       std::string(strip_quotes(tool_text::trim(line.substr(eq + 1)))));
  }
  return pairs;
}

std::string render_config(const ConfigPairs& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    out += key;
    out += '=';
    out += value;
    out += '\n';
  }
  return out;
}

ConfigPairs read_config() {
  auto dir = config_path();
  if (!dir) return {};
  std::string text;
  if (read_text(*dir / FILE_NAME, text) != FileRead::Text) return {};
  return parse_config(text);
}

std::optional<std::string> config_get(std::string_view key) {
  for (auto& [k, v] : read_config())
    if (k == key) return std::move(v);
  return std::nullopt;
}

void write_config_key(std::string_view key, std::string_view value) {
  auto dir = config_path();
  if (!dir) return;
  std::error_code ec;
  fs::create_directories(*dir, ec);
  const fs::path file = *dir / FILE_NAME;
  std::string text;
  ConfigPairs pairs;
  switch (read_text(file, text)) {
    case FileRead::Unusable:
      return;  // its pairs cannot be known: never write over it
    case FileRead::Missing:
      break;
    case FileRead::Text:
      pairs = parse_config(text);
      break;
  }
  bool found = false;
  for (auto& [k, v] : pairs) {
    if (k == key) {
      v = std::string(value);
      found = true;
      break;
    }
  }
  if (!found) pairs.emplace_back(std::string(key), std::string(value));
  // A settings file that is a symbolic link (kept in a dotfiles folder, say) stays a link: the
  // new content replaces the file it points to, beside which the temporary file is made.
  fs::path target = file;
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    target = fs::canonical(file, ec);
    if (ec) return;
  }
  replace_file(target, render_config(pairs));
}

void set_wallpaper_variant(bool dark) {
  write_config_key("wallpaper_variant", dark ? "dark" : "light");
}

}  // namespace talvio
