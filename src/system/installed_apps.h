#pragma once
// Applications listed from the desktop-entry folders.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvio {

struct InstalledApp {
  std::string name;  // first "Name" value, trimmed
  std::string exec;  // first "Exec" value without its field codes

  bool operator==(const InstalledApp&) const = default;
};

// The entry's command with its field codes (words that begin with "%") removed.
std::string strip_field_codes(std::string_view exec);
// The application of one desktop-entry text, or nothing when it is hidden or lacks a name or
// a command.
std::optional<InstalledApp> parse_desktop_entry(std::string_view text);
// The three folders read, in order: the two system ones under `root` (empty: the real root)
// and the user's own under `home`.
std::vector<std::filesystem::path> application_folders(const std::filesystem::path& root,
                                                       std::string_view home);
// The applications of these folders, sorted by lower-cased name, neighbours of the same name
// kept once (the first found).
std::vector<InstalledApp> list_installed_apps_in(const std::vector<std::filesystem::path>& folders);
// The applications of the system's and the user's ($HOME) folders.
std::vector<InstalledApp> list_installed_apps(const std::filesystem::path& root = {});
// Starts the command's first word with the others as arguments, without a shell or waiting.
void launch_app(std::string_view exec);

}  // namespace talvio
