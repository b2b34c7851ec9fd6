#pragma once
// The application's own preferences (theme mode, wallpaper variant, language): key=value lines
// in $HOME/.config/talvio/settings.toml. Every call reads or writes the file anew.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvio {

using ConfigPairs = std::vector<std::pair<std::string, std::string>>;

// The folder $HOME/.config/talvio; nothing when HOME is unset, not valid text, empty or relative.
std::optional<std::filesystem::path> config_path();

// The pairs of the file in file order; empty when there is no path or the file cannot be read.
ConfigPairs read_config();

// The value of the first pair with exactly this key.
std::optional<std::string> config_get(std::string_view key);

// Sets one key (the first pair with it, else a new pair at the end) and rewrites the file.
// The new content goes to a temporary file in the same folder that then replaces the old one,
// so a failed write leaves the old file whole. A file that exists but cannot be read or is
// not valid text is left alone. Failures are silent.
void write_config_key(std::string_view key, std::string_view value);

void set_wallpaper_variant(bool dark);

// The file's text to pairs (the reading rules), and pairs to the file's text.
ConfigPairs parse_config(std::string_view text);
std::string render_config(const ConfigPairs& pairs);

}  // namespace talvio
