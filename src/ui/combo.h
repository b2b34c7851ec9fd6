#pragma once
// A single-choice drop-down for the pages: the closed field with its caption and trigger, and
// the open list hung under the trigger with a scrim that closes it.

#include <optional>

#include "fenra/combo_state.h"
#include "fenra/element.h"

namespace talvio {

inline constexpr const char* COMBO_TRIGGER_ID = "fenra-combo-trigger";

// The caption, then the trigger showing the first chosen option (empty when none or out of
// range) and a chevron; tapping the trigger sends the toggle message.
fenra::Element combo_field(const fenra::ComboState& spec);
// While open: a stack of the scrim (tap: dismiss message) and the filtered option list.
std::optional<fenra::Element> combo_popup_list(const fenra::ComboState& spec);

}  // namespace talvio
