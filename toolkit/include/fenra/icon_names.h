#pragma once
// Every theme icon the toolkit's own widgets look up, by name. The widgets use these constants
// and nothing else, so the table below is the complete list a theme must draw for them.

#include <array>
#include <string_view>

namespace fenra::icon_names {

inline constexpr std::string_view kWindowMinimize = "window/minimize";
inline constexpr std::string_view kWindowMaximize = "window/maximize";
inline constexpr std::string_view kWindowRestore = "window/restore";
inline constexpr std::string_view kWindowClose = "window/close";
inline constexpr std::string_view kUpSimple = "general/up-simple";
inline constexpr std::string_view kDownSimple = "general/down-simple";
inline constexpr std::string_view kRevealVisible = "actions/visible";
inline constexpr std::string_view kRevealInvisible = "actions/invisible";

inline constexpr std::array<std::string_view, 8> kToolkit = {
    kWindowMinimize, kWindowMaximize, kWindowRestore, kWindowClose,
    kUpSimple,       kDownSimple,     kRevealVisible, kRevealInvisible,
};

}  // namespace fenra::icon_names
