#pragma once
// The display page: brightness, night light and its colour temperature, the rotation choice,
// the link to the scale settings and the screen sleep delay.

#include <array>

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

// The rotation field's widget id: the open list hangs from it.
inline constexpr const char* COMBO_TRIGGER_ID = "fenra-combo-trigger";

// Translation keys of the rotation choices, in the order of the index Msg::SelectRotation carries.
inline constexpr std::array<const char*, 5> ROTATION_OPTION_KEYS = {
    "common.auto", "display.portrait", "display.landscape", "display.portrait_inv",
    "display.landscape_inv"};

// The "pct" of the brightness label: the level × 100, rounded half to even.
long brightness_percent(float brightness);

fenra::Element display_page(const State& state);

}  // namespace talvio
