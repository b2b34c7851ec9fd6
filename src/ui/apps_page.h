#pragma once
// The apps page: the installed applications, each started by a tap, and the system updates
// page with the last check's result and the button that starts a new one.

#include <string>

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

fenra::Element apps_page(const State& state);

// The updates status line: not checked, up to date, one or n updates.
std::string update_status_text(const std::optional<std::uint32_t>& count);
fenra::Element updates_page(const State& state);

}  // namespace talvio
