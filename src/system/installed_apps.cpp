/*
 * Builds the application list from desktop-entry files. application_folders picks the system and
 * user folders, and list_installed_apps_in reads each ".desktop" file in them. Text that is not
 * valid UTF-8 is skipped. The rest goes to parse_desktop_entry, which reads the [Desktop Entry]
 * group and turns Exec into an argument list through exec_command. The results are sorted by
 * lower-cased name, and neighbours with the same name are dropped. launch_app later starts one of
 * these commands without waiting.
 */
#include "system/installed_apps.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "fenra/env_folder.h"
#include "fenra/regular_file.h"
#include "fenra/unicode.h"
#include "system/command.h"
#include "system/desktop_exec.h"
#include "system/start_program.h"
#include "system/tool_text.h"

namespace talvio {

namespace {

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Case folding is ASCII only: bytes outside A-Z, including every UTF-8 multibyte byte, must
    // match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "foo.desktop" has the extension "desktop"; ".desktop" has none.
bool has_desktop_extension(const std::string& file_name) {
  auto dot = file_name.rfind('.');
  // dot == 0 rejects a name that is only the extension. The comparison is case-sensitive, so
  // "foo.DESKTOP" is skipped.
  if (dot == std::string::npos || dot == 0) return false;
  return file_name.compare(dot + 1, std::string::npos, "desktop") == 0;
}

// Desktop entries are small; a larger file is no entry of ours.
constexpr std::size_t kDesktopEntryLimit = 1u << 20;

std::optional<std::string> read_file(const std::filesystem::path& path) {
  auto bytes = fenra::read_regular_file(path, kDesktopEntryLimit);
  if (!bytes) {
    // Only a file that is not regular is logged; any other failure is passed over without a log
    // line.
    if (bytes.error().not_regular)
      spdlog::warn("skipping desktop entry {}: not a regular file", path.string());
    return std::nullopt;
  }
  return std::move(bytes).value();
}

}  // namespace

std::optional<InstalledApp> parse_desktop_entry(std::string_view text, std::string_view file) {
  bool in_main_group = false;
  bool no_display = false;
  bool hidden = false;
  std::optional<std::string> name;
  std::optional<std::string_view> exec;
  std::optional<std::string> icon;
  // A "\r" left at a line's end is white space, so trimming removes it.
  for (std::string_view line : tool_text::lines(text)) {
    line = tool_text::trim(line);
    if (!line.empty() && line.front() == '[') {
      // Any other group header ends the main group. Keys in later groups, and keys before the
      // first header, are ignored.
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    auto key = tool_text::trim(line.substr(0, eq));
    auto value = line.substr(eq + 1);
    if (key == "NoDisplay") {
      no_display = ascii_iequals(tool_text::trim(value), "true");
    } else if (key == "Hidden") {
      // The format's mark of an entry the user deleted.
      hidden = ascii_iequals(tool_text::trim(value), "true");
    } else if (key == "Name") {
      // The first value of each key wins and later duplicates are ignored. Keys such as "Name[xx]"
      // never equal "Name", so they are not read.
      if (!name) name = std::string(tool_text::cut_to(tool_text::trim(value), kAppNameBytes));
    } else if (key == "Exec") {
      // exec is a view into text and stays valid only while text lives. It is consumed before this
      // function returns.
      if (!exec) exec = value;
    } else if (key == "Icon") {
      if (!icon) icon = std::string(tool_text::trim(value));
    }
  }
  // The checks run after every line is read, so a NoDisplay or Hidden line placed after Name or
  // Exec still hides the entry.
  if (no_display || hidden || !name || !exec) return std::nullopt;
  // %c gets the already-cut name, %i gets the icon (or empty), and %k gets the path the caller
  // passed in.
  auto command = exec_command(*exec, ExecContext{*name, icon.value_or(""), std::string(file)});
  if (!command) return std::nullopt;
  return InstalledApp{std::move(*name), std::move(*command)};
}

std::vector<std::filesystem::path> application_folders(const std::filesystem::path& root,
                                                       std::string_view home) {
  auto under_root = [&](const char* folder) {
    // folder + 1 drops the leading '/'. Appending an absolute path with std::filesystem's
    // operator/ would replace root instead of joining under it.
    return root.empty() ? std::filesystem::path(folder) : root / (folder + 1);
  };
  std::vector<std::filesystem::path> folders{under_root("/usr/share/applications"),
                                             under_root("/usr/local/share/applications")};
  if (!home.empty()) folders.push_back(std::filesystem::path(home) / ".local/share/applications");
  return folders;
}

std::vector<InstalledApp> list_installed_apps_in(
    const std::vector<std::filesystem::path>& folders) {
  std::vector<InstalledApp> apps;
  for (const auto& folder : folders) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    // A folder that cannot be opened is skipped. An error partway through stops only that folder
    // and keeps the entries already read.
    if (ec) continue;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const auto& path = it->path();
      if (!has_desktop_extension(path.filename().string())) continue;
      auto text = read_file(folder / path.filename());
      if (!text || !valid_utf8(*text)) continue;
      const auto file = folder / path.filename();
      if (auto app = parse_desktop_entry(*text, file.string())) apps.push_back(std::move(*app));
    }
  }
  std::vector<std::pair<std::string, InstalledApp>> keyed;
  keyed.reserve(apps.size());
  for (auto& app : apps) keyed.emplace_back(fenra::unicode_lower(app.name), std::move(app));
  // stable_sort keeps the folder order among equal keys, so for one lower-cased name a system
  // entry stays ahead of the user's.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<InstalledApp> out;
  for (auto& [key, app] : keyed) {
    // An app is dropped only when its exact name equals the last one kept. In the order "Files",
    // "files", "Files", all three stay.
    if (!out.empty() && out.back().name == app.name) continue;
    out.push_back(std::move(app));
  }
  return out;
}

std::vector<InstalledApp> list_installed_apps(const std::filesystem::path& root) {
  // The user folder is added only when folder_named accepts $HOME.
  const auto home = fenra::folder_named(env_text("HOME"));
  return list_installed_apps_in(application_folders(root, home ? home->string() : std::string()));
}

void launch_app(const std::vector<std::string>& command) {
  // start_program's result is dropped, so a failed start is not reported to the caller.
  if (command.empty()) return;
  (void)start_program(command);
}

}  // namespace talvio
