#pragma once
// The display page: brightness, night light and its colour temperature, the rotation choice,
// the link to the scale settings and the screen sleep delay.

#include <array>
#include <string>

#include "app/msg.h"
#include "app/state.h"
#include "fenra/combo_state.h"
#include "fenra/element.h"

namespace talvio {

// The rotation field's widget id: the open list hangs from it.
inline constexpr const char* COMBO_TRIGGER_ID = "fenra-combo-trigger";

// A choice field as the display pages lay it out: the trigger id above, up to four chips, and a
// 320 x 280 list 4 px below the trigger. The caller fills in the items, query and selection.
fenra::ComboState page_combo(std::string label, Msg toggle, Msg dismiss);

// Translation keys of the rotation choices, in the order of the index Msg::SelectRotation carries.
inline constexpr std::array<const char*, 5> ROTATION_OPTION_KEYS = {
    "common.auto", "display.portrait", "display.landscape", "display.portrait_inv",
    "display.landscape_inv"};

// The "pct" of the brightness label: the level × 100, rounded half to even.
long brightness_percent(float brightness);

fenra::Element display_page(const State& state);

}  // namespace talvio
