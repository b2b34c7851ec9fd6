#pragma once
// Builds a theme from its folder: reads theme.json, resolves the named colours, gradients and
// inset stacks, reads the records and turns them into the resolved theme.

#include <filesystem>
#include <string>

#include "fenra/result.h"
#include "fenra/theme.h"

namespace fenra {

// Deeper JSON nesting than this is refused before anything walks the document.
inline constexpr int kThemeNestingLimit = 128;

// A theme.json larger than this is refused unread (the default theme is a few kilobytes).
inline constexpr std::size_t kThemeFileLimit = 4u << 20;

// Tokens keep at most this many gradient stops.
inline constexpr std::size_t kGradientStopLimit = 64;

Result<Theme, ThemeError> build_theme(const std::filesystem::path& folder);
// The same from the text of theme.json, already read and valid UTF-8.
Result<Theme, ThemeError> build_theme_from_text(const std::filesystem::path& folder,
                                                const std::string& text);

// A relative path is taken inside the theme folder; an absolute one stays as it is.
std::filesystem::path resolve_theme_path(const std::filesystem::path& folder,
                                         const std::string& path);

}  // namespace fenra
