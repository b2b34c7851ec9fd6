#pragma once
// The update function: applies one message to the state on the loop thread.

#include "app/clock.h"
#include "app/msg.h"

namespace talvio {

class State;

// Runs the message's handler to its end. Handlers never send messages; follow-up work comes
// back through jobs and the poll hook.
void update(State& state, Msg msg, const Clock& clock = system_clock());

// The theme variant a preference gives at this local time of day: Auto is dark before 07:00
// and from 19:00 on.
ThemeVariant theme_variant_for(ThemePreference preference, std::int32_t local_seconds_of_day);

}  // namespace talvio
