#pragma once
// The poll hook: brings finished background work into the state, keeps the periodic snapshot
// going (State::sweep_interval apart) and turns pages asked for by later starts into
// navigation.

#include <vector>

#include "app/clock.h"
#include "app/msg.h"

namespace talvio {

class State;

// Never waits: every receive is a non-blocking attempt. Returns the navigation messages for
// received screen names, else one Msg::Tick when anything was applied, else nothing.
std::vector<Msg> poll(State& state, const Clock& clock = system_clock());

}  // namespace talvio
