#pragma once
// Where themes are looked for: FENRA_THEMES_DIR, then the user's data folder, then the
// system's. Built afresh on every load, so changes to the environment take effect.

#include <filesystem>
#include <vector>

namespace fenra {

std::vector<std::filesystem::path> theme_search_path();

}  // namespace fenra
