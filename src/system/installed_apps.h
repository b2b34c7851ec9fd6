#pragma once
// Applications listed from the desktop-entry folders.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/installed_app.h"

namespace talvio {

// The application of one desktop-entry text (read from `file`, which %k stands for; its name cut
// to kAppNameBytes without splitting a character), or nothing
// when it is hidden (NoDisplay or Hidden true), lacks a name or a command, or its command breaks
// the format.
std::optional<InstalledApp> parse_desktop_entry(std::string_view text, std::string_view file = {});
// The folders read, in order: the two system ones under `root` (empty: the real root) and the
// user's own under `home` (none when it is empty).
std::vector<std::filesystem::path> application_folders(const std::filesystem::path& root,
                                                       std::string_view home);
// The applications of these folders, sorted by lower-cased name, neighbours of the same name
// kept once (the first found).
std::vector<InstalledApp> list_installed_apps_in(const std::vector<std::filesystem::path>& folders);
// The applications of the system's and the user's ($HOME, when it names a folder) folders.
std::vector<InstalledApp> list_installed_apps(const std::filesystem::path& root = {});
// Starts the command's program with the rest as its arguments, without a shell or waiting; an
// empty command starts nothing.
void launch_app(const std::vector<std::string>& command);

}  // namespace talvio
