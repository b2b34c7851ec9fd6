#pragma once
// Folders taken from the environment: HOME and the XDG base folders (XDG_STATE_HOME,
// XDG_CACHE_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR) and the toolkit's own FENRA_THEMES_DIR. One rule
// holds for all of them: only an absolute path names a folder. A relative value would be looked
// up from whatever folder the program happens to be started in, so that what it reads (a theme,
// preferences, a session) and where it writes would depend on it; such a value, and an empty
// one, counts as unset, as the XDG base directory rules say.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fenra {

// The folder a variable's value names; none for no value, an empty or a relative one.
std::optional<std::filesystem::path> folder_named(const std::optional<std::string>& value);

// A base folder: the one the XDG variable's value names, else `under_home` inside the one HOME's
// value names; none when neither names a folder.
std::optional<std::filesystem::path> base_folder(const std::optional<std::string>& xdg_value,
                                                 const std::optional<std::string>& home_value,
                                                 std::string_view under_home);

// The same two, for the variables of this process's environment.
std::optional<std::filesystem::path> env_folder(const char* name);
std::optional<std::filesystem::path> env_base_folder(const char* xdg_name,
                                                     std::string_view under_home);

}  // namespace fenra
